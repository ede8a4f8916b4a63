#include "launcher/launch_decision.h"
#include "launcher/win32/launcher.h"

namespace {

constexpr char kLaunchEventName[] = "KvLoaderEvent";

// Runs the hand-over or start; any exception that escapes gives exit code 1.
int GuardedHandOverOrStart(HANDLE event, const char* commandLine, int showCommand) {
    try {
        return HandOverOrStart(event, commandLine, showCommand);
    } catch (...) {
        return 1;
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int showCommand) {
    HANDLE existing = OpenEventA(EVENT_ALL_ACCESS, FALSE, kLaunchEventName);
    if (existing)
        CloseHandle(existing);
    HANDLE event = existing ? nullptr : CreateEventA(nullptr, TRUE, FALSE, kLaunchEventName);
    bool alreadyExisted = event && GetLastError() == ERROR_ALREADY_EXISTS;

    switch (DecideGuard(existing != nullptr, event != nullptr, alreadyExisted)) {
    case GuardOutcome::Quit:
        if (event)
            CloseHandle(event);
        return 1;
    case GuardOutcome::Proceed:
    case GuardOutcome::ProceedUnguarded:
        break;
    }

    int exitCode = GuardedHandOverOrStart(event, commandLine ? commandLine : "", showCommand);
    if (event)
        CloseHandle(event);
    return exitCode;
}
