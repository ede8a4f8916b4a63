#include "launcher/win32/launcher.h"

// Interim form: the application start with its hand-shake and startup screen
// is not built yet, so no application is started and the launch reports it
// with exit code 1.
int StartApplication(HANDLE, const char*, int) {
    return 1;
}
