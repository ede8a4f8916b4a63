#include "launcher/application_command_line.h"
#include "launcher/launch_decision.h"
#include "launcher/win32/launcher.h"

namespace {

constexpr char kLaunchEventName[] = "KvLoaderEvent";

// Looks for the launch guard and makes it; `event` is this launcher's handle
// when the guard is its own.
GuardOutcome TakeGuard(HANDLE& event) {
    event = nullptr;
    HANDLE existing = OpenEventA(EVENT_ALL_ACCESS, FALSE, kLaunchEventName);
    if (existing)
        CloseHandle(existing);
    HANDLE created = existing ? nullptr : CreateEventA(nullptr, TRUE, FALSE, kLaunchEventName);
    const bool alreadyExisted = created && GetLastError() == ERROR_ALREADY_EXISTS;
    const GuardOutcome outcome =
        DecideGuard(existing != nullptr, created != nullptr, alreadyExisted);
    if (outcome != GuardOutcome::Held)
        event = created;
    else if (created)
        CloseHandle(created);
    return outcome;
}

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
    const DWORD start = GetTickCount();
    HANDLE event = nullptr;
    while (TakeGuard(event) == GuardOutcome::Held) {
        const DWORD pause = GuardRetryPause(GetTickCount() - start);
        if (pause == 0)
            return 1;
        Sleep(pause);
    }
    const int exitCode = GuardedHandOverOrStart(event, text, showCommand);
    if (event)
        CloseHandle(event);
    return exitCode;
}
