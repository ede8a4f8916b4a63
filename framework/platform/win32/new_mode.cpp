#include "framework/platform/new_mode.h"

#include <windows.h>

namespace platform {

// The import library lacks the run time's _set_new_mode, so it is looked up
// in the run time's module, under its C name or its C++ one; a run time
// without it is left as it is.
void LetMallocCallNewHandler() {
    using SetNewMode = int(__cdecl*)(int);
    HMODULE runTime = GetModuleHandleA("msvcrt.dll");
    if (!runTime)
        return;
    FARPROC found = GetProcAddress(runTime, "_set_new_mode");
    if (!found)
        found = GetProcAddress(runTime, "?_set_new_mode@@YAHH@Z");
    auto setNewMode = reinterpret_cast<SetNewMode>(reinterpret_cast<void*>(found));
    if (setNewMode)
        setNewMode(1);
}

} // namespace platform
