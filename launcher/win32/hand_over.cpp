#include "launcher/launch_decision.h"
#include "launcher/win32/launcher.h"

#include <cstring>

namespace {

constexpr char kMainWindowClass[] = "KorvaneFrame";

// Sends the command line exactly as received, terminator included, and
// returns once the window has handled it.
void SendHandOverRecord(HWND window, const char* commandLine) {
    COPYDATASTRUCT record{};
    record.dwData = 0;
    record.cbData = static_cast<DWORD>(std::strlen(commandLine) + 1);
    record.lpData = const_cast<char*>(commandLine);
    SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
}

} // namespace

void ActivateWindow(HWND window) {
    SetForegroundWindow(window);
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
}

int HandOverOrStart(HANDLE event, const char* commandLine, int showCommand) {
    HWND window = FindWindowA(kMainWindowClass, nullptr);
    if (!window)
        return StartApplication(event, commandLine, showCommand);

    switch (DecideHandOver(commandLine)) {
    case HandOverAction::StartApplication:
        return StartApplication(event, commandLine, showCommand);
    case HandOverAction::ActivateOnly:
        ActivateWindow(window);
        return 0;
    case HandOverAction::ActivateAndSend:
        ActivateWindow(window);
        SendHandOverRecord(window, commandLine);
        return 0;
    }
    return 1;
}
