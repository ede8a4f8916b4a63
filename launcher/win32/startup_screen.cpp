/*
 * Shows a picture window while the launcher waits for the application, and takes it down again.
 * ShowStartupScreen fills the shared gScreen state step by step, and WaitWithStartupScreen then
 * alternates between dispatching messages and waiting on the handles. The window procedure runs
 * inside that dispatching and reports a click or timer tick through the dismissed flag, which the
 * pump reads after each step. Showing, pumping and closing belong on one thread, because Windows
 * delivers a window's messages to the thread that created it.
 */
#include "launcher/win32/startup_screen.h"

#include "framework/files/file_name.h"
#include "launcher/system_info.h"

namespace {

constexpr char kClassName[] = "VtStartupScreen";
constexpr char kValueName[] = "StartupScreen";
constexpr UINT_PTR kTimerId = 1;
constexpr DWORD kExtendedStyle = WS_EX_TOPMOST | WS_EX_CLIENTEDGE;
constexpr DWORD kStyle = WS_POPUP | WS_VISIBLE | WS_BORDER | WS_THICKFRAME;
constexpr int kInitialSize = 100;

// The loaded library is the guard of the pump and the teardown: without it
// no screen is active.
struct StartupScreenState {
    UINT_PTR timer = 0;
    HWND window = nullptr;
    HBITMAP bitmap = nullptr;
    HMODULE library = nullptr;
    bool dismissed = false;
};

StartupScreenState gScreen;

// The description starts zeroed, so a failed query gives a size of 0 by 0.
SIZE BitmapSize() {
    BITMAP description{};
    GetObjectA(gScreen.bitmap, sizeof description, &description);
    return {description.bmWidth, description.bmHeight};
}

ScreenRect ToScreenRect(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Makes the client area exactly the picture and centres the window.
void PlaceWindow(HWND window) {
    // Runs during WM_CREATE, before CreateWindowExA has returned, so gScreen.window is still null
    // and the handle must come from the parameter. The bitmap has to be loaded by then.
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const SIZE picture = BitmapSize();
    const WindowPlacement placement =
        StartupScreenPlacement(ToScreenRect(outer), ToScreenRect(client), picture.cx, picture.cy,
                               GetSingleScreenWidth(), GetScreenHeight());
    // The no-z-order flag makes Windows ignore the null second argument, so the window keeps its
    // topmost place.
    SetWindowPos(window, nullptr, placement.x, placement.y, placement.width, placement.height,
                 SWP_NOZORDER);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

void PaintPicture(HWND window) {
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    HDC target = BeginPaint(window, &paint);
    HDC memory = CreateCompatibleDC(target);
    HGDIOBJ previous = SelectObject(memory, gScreen.bitmap);
    const SIZE picture = BitmapSize();
    BitBlt(target, 0, 0, picture.cx, picture.cy, memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory context before that is deleted, as GDI does not delete a
    // bitmap still selected into a context.
    SelectObject(memory, previous);
    DeleteDC(memory);
    EndPaint(window, &paint);
}

void RegisterScreenClass(HINSTANCE instance) {
    WNDCLASSEXA screenClass{};
    screenClass.cbSize = sizeof screenClass;
    screenClass.lpfnWndProc = StartupScreenProc;
    screenClass.hInstance = instance;
    screenClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    screenClass.lpszClassName = kClassName;
    RegisterClassExA(&screenClass);
}

void DispatchQueuedMessages() {
    MSG message;
    // The null window takes messages for any window of this thread. The loop empties the queue
    // because the following wait wakes for new input, not for messages already seen.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

// 48 bytes is the layout with 32-bit pointers; a 64-bit build stops here.
static_assert(sizeof(WNDCLASSEXA) == 48, "the class record has 48 bytes");

StartupScreenSetting ReadStartupScreenSetting(const char* keyPath) {
    HKEY key = nullptr;
    // Creates the key when it is absent. The value query then fails, which counts as no setting
    // and leaves the screen on.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_READ, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return InterpretStartupScreenValue(false, 0, 0);
    // The size tells the query how much room there is. A value longer than 4 bytes fails instead
    // of overrunning the variable.
    DWORD type = 0, value = 0, size = sizeof value;
    const bool queried = RegQueryValueExA(key, kValueName, nullptr, &type,
                                          reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return InterpretStartupScreenValue(queried, type, value);
}

// Each early return leaves gScreen in a state that CloseStartupScreen can handle: before the
// library is loaded there is nothing to release, and after it the teardown skips what is null.
void ShowStartupScreen() {
    if (!IsStartupScreenWanted(ReadStartupScreenSetting(StartupScreenKeyPath().Text())))
        return;
    if (!DisplayCanShowStartupScreen(GetDisplayColourCount()))
        return;
    // The wide path, so that a launcher in a folder outside the ANSI code
    // page finds its library too.
    gScreen.library = LoadLibraryW(TFileName::CommonResourcePath().Text());
    if (!gScreen.library)
        return;
    gScreen.bitmap = LoadBitmapA(gScreen.library, MAKEINTRESOURCEA(kStartupBitmapId));
    if (!gScreen.bitmap)
        return;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterScreenClass(instance);
    // The class must be registered and the bitmap loaded first, since creation already calls the
    // window procedure.
    gScreen.window = CreateWindowExA(kExtendedStyle, kClassName, "", kStyle, 0, 0, kInitialSize,
                                     kInitialSize, nullptr, nullptr, instance, nullptr);
    if (gScreen.window)
        gScreen.timer = SetTimer(gScreen.window, kTimerId, kStartupScreenLifetimeMs, nullptr);
}

// Returns when a handle is signalled, the wait fails or the user dismisses the screen, so a return
// does not prove that the application is ready. If the window could not be made but the library is
// loaded, the pump still runs until the wait ends it.
void WaitWithStartupScreen(const HANDLE* handles, DWORD count) {
    if (!gScreen.library)
        return;
    PumpAction action = NextPumpAction(PumpStage::Started, gScreen.dismissed);
    while (action != PumpAction::Close) {
        PumpStage stage = PumpStage::Dispatched;
        if (action == PumpAction::Dispatch)
            DispatchQueuedMessages();
        else
            stage = StageAfterWait(
                MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_ALLINPUT), count);
        action = NextPumpAction(stage, gScreen.dismissed);
    }
    CloseStartupScreen();
}

// May be called repeatedly: the library is cleared last, and a later call then returns at once.
// StartApplication relies on this, as the pump may already have closed the screen.
void CloseStartupScreen() {
    if (!gScreen.library)
        return;
    if (gScreen.window) {
        KillTimer(gScreen.window, gScreen.timer);
        DestroyWindow(gScreen.window);
        // Follows DestroyWindow because Windows refuses to unregister a class that still has a
        // window.
        UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
        gScreen.window = nullptr;
    }
    if (gScreen.bitmap) {
        DeleteObject(gScreen.bitmap);
        gScreen.bitmap = nullptr;
    }
    FreeLibrary(gScreen.library);
    gScreen.library = nullptr;
}

LRESULT CALLBACK StartupScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        PlaceWindow(window);
        break;
    case WM_PAINT:
        PaintPicture(window);
        break;
    case WM_NCHITTEST:
        // The default procedure finds the code first, then the border codes are changed to
        // caption. A press on the border thus arrives as a non-client message and drags the window
        // without dismissing it.
        return StartupScreenHitTest(
            static_cast<int32_t>(DefWindowProcA(window, message, wParam, lParam)));
    default:
        // Just sets the flag; destroying the window is left to the pump once the dispatching is
        // done.
        if (IsStartupScreenDismissal(message))
            gScreen.dismissed = true;
        break;
    }
    // Messages handled above also get default treatment, except hit tests. For WM_CREATE the
    // default result lets the creation go on.
    return DefWindowProcA(window, message, wParam, lParam);
}
