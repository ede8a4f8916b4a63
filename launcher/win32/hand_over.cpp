#include "launcher/launch_decision.h"
#include "launcher/win32/launcher.h"

#include <cstring>

namespace {

constexpr char kMainWindowClass[] = "KorvaneFrame";

// Sends the narrow text, terminator included. True once
// the window has handled it; false when it did not in time or is hung.
bool SendHandOverRecord(HWND window, const char* commandLine) {
    COPYDATASTRUCT record{};
    record.dwData = 0;
    record.cbData = static_cast<DWORD>(std::strlen(commandLine) + 1);
    record.lpData = const_cast<char*>(commandLine);
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record),
                               SMTO_ABORTIFHUNG, kHandOverTimeoutMs, &answer) != 0;
}

} // namespace

// The restore is posted, not sent: a window of another process that has
// stopped reading its messages would otherwise hold the launcher (and the
// guard) for as long as it hangs.
void ActivateWindow(HWND window) {
    SetForegroundWindow(window);
    if (IsIconic(window))
        ShowWindowAsync(window, SW_RESTORE);
}

int HandOverOrStart(HANDLE event, const LaunchText& text, int showCommand) {
    HWND window = FindWindowA(kMainWindowClass, nullptr);
    if (!window)
        return StartApplication(event, text, showCommand);

    switch (DecideHandOver(text.narrow)) {
    case HandOverAction::StartApplication:
        return StartApplication(event, text, showCommand);
    case HandOverAction::ActivateOnly:
        ActivateWindow(window);
        return 0;
    case HandOverAction::ActivateAndSend:
        ActivateWindow(window);
        return SendHandOverRecord(window, HandOverText(text).c_str()) ? 0 : 1;
    }
    return 1;
}
