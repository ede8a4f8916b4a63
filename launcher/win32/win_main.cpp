#include "launcher/application_command_line.h"
#include "launcher/win32/launcher.h"

namespace {

// Runs the hand-over or start; any exception that escapes gives exit code 1.
int GuardedHandOverOrStart(HANDLE event, const LaunchText& text, int showCommand) {
    try {
        return HandOverOrStart(event, text, showCommand);
    } catch (...) {
        return 1;
    }
}

} // namespace

// The argument text comes from the process's own command line rather than
// from the run time's entry argument, which drops leading characters of 0x80
// and above.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    const LaunchText text{ArgumentTextOf(GetCommandLineA()), ArgumentTextOf(GetCommandLineW())};
    HANDLE event = nullptr;
    if (!AcquireLaunchGuard(event))
        return 1;
    const int exitCode = GuardedHandOverOrStart(event, text, showCommand);
    if (event)
        CloseHandle(event);
    return exitCode;
}
