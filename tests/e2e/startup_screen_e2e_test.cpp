// The startup screen while the application starts: the setting that
// switches it off, the picture's window, and its dismissal.

#include "e2e_support.h"

#include <gtest/gtest.h>

namespace {

const wchar_t kCompanyKey[] = L"Software\\Halvard Sonics";
const wchar_t kSettingKey[] = L"Software\\Halvard Sonics\\KorvanePro6\\General";

HWND ScreenWindow() {
    return FindWindowA("VtStartupScreen", nullptr);
}

// Opens the key without creating it, so asking does not change the answer.
bool SettingKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The size is in bytes, and missing parent keys are created on the way. A failed ASSERT_EQ leaves
// only this helper; the calling test goes on.
void WriteSetting(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"StartupScreen", 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

class StartupScreen : public ::testing::Test {
protected:
    // The result is ignored because the key is usually missing here. Whatever the current user has
    // stored under this key is deleted.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kCompanyKey); }
    void TearDown() override {
        // A test that an ASSERT ends early skips its EndLaunch; closing the application here lets
        // the waiting launcher end as well.
        CloseStandIns();
        RegDeleteTreeW(HKEY_CURRENT_USER, kCompanyKey);
    }

    // Runs a launch to its end, watching for the screen meanwhile.
    bool ScreenSeenDuring(const std::wstring& launcher, DWORD& exitCode) {
        PROCESS_INFORMATION process = Start(LauncherCommandLine(launcher, L""));
        bool seen = false;
        // The 10 ms wait doubles as the polling interval. The loop ends at the first sighting or
        // with the process, so a screen that comes and goes between two looks would be missed.
        while (WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT && !seen)
            seen = ScreenWindow() != nullptr;
        exitCode = WaitForExit(process);
        return seen;
    }

    // Starts a launch whose application never signals, and waits for the
    // screen and the application's window.
    HWND ShowScreen(const std::wstring& launcher) {
        launcher_ = Start(LauncherCommandLine(launcher, L""));
        HWND screen = nullptr;
        // The lambda stores the handle as it tests it. On a timeout screen stays null and the test
        // goes on, so callers assert the result before using it.
        EXPECT_TRUE(WaitUntil([&] { return (screen = ScreenWindow()) != nullptr; }));
        // EndLaunch ends the launch by closing the application, so the application must have its
        // window before the test can go on.
        EXPECT_TRUE(WaitUntil([] { return FindWindowA("KorvaneFrame", nullptr) != nullptr; }));
        return screen;
    }

    // Ends the application of ShowScreen; the launch ends with it.
    DWORD EndLaunch() {
        // The order matters: the launcher is still waiting for the application, so waiting for its
        // exit first would not end.
        CloseStandIns();
        return WaitForExit(launcher_);
    }

    StandInLog log_;
    LogFile libraryLog_{L"KV_LIBRARY_LOG"};
    PROCESS_INFORMATION launcher_{};
};

TEST_F(StartupScreen, OnlyADwordZeroKeepsTheScreenAndTheLibraryAway) {
    InstallFolder install(SessionFolder() + L"installs\\setting", true,
                          ResourceLibrary::WithPicture);
    // A second of delay gives the 10 ms polling about a hundred looks at the screen.
    ScopedSetting slowStart(L"KV_STAND_IN_EVENT_DELAY_MS", L"1000");
    const DWORD zero = 0, one = 1;
    // L"0" takes 4 bytes with its terminator, as many as a DWORD, so the size alone does not tell
    // the last row from the numbers. Null data means that nothing is written.
    const struct {
        const char* name;
        DWORD type;
        const void* data;
        DWORD size;
        bool shown;
    } cases[] = {
        {"no key", REG_NONE, nullptr, 0, true},
        {"dword 0", REG_DWORD, &zero, 4, false},
        {"dword 1", REG_DWORD, &one, 4, true},
        {"string 0", REG_SZ, L"0", 4, true},
    };
    for (const auto& c : cases) {
        // Rows must not see each other's key or log lines: "no key" needs the tree gone, and the
        // counts below are for one launch.
        RegDeleteTreeW(HKEY_CURRENT_USER, kCompanyKey);
        libraryLog_.Clear();
        log_.Clear();
        if (c.data)
            WriteSetting(c.type, c.data, c.size);
        DWORD exitCode = 0xDEAD;
        EXPECT_EQ(ScreenSeenDuring(install.Launcher(), exitCode), c.shown) << c.name;
        // The application signalled while the screen was up: the screen is
        // gone with the launch, which ended while the application runs on.
        EXPECT_EQ(exitCode, 0u) << c.name;
        EXPECT_EQ(ScreenWindow(), nullptr) << c.name;
        EXPECT_NE(FindWindowA("KorvaneFrame", nullptr), nullptr) << c.name;
        // The line is written by another process, which may get to it after the launcher has
        // ended, so it is waited for.
        EXPECT_TRUE(WaitUntil([this] { return !log_.LinesAfter("event set").empty(); }, 3000))
            << c.name;
        EXPECT_EQ(libraryLog_.Lines().size(), c.shown ? 1u : 0u) << c.name;
        // This holds for "no key" too, where the test wrote nothing: the launch itself creates the
        // key.
        EXPECT_TRUE(SettingKeyExists()) << c.name;
        // A frame window left open would satisfy the next row's FindWindowA check.
        CloseStandIns();
    }
}

TEST_F(StartupScreen, ClientAreaIsThePictureCentredAndPainted) {
    InstallFolder install(SessionFolder() + L"installs\\picture", true,
                          ResourceLibrary::WithPicture);
    ScopedSetting noEvent(L"KV_STAND_IN_EVENT_DELAY_MS", L"never");
    HWND screen = ShowScreen(install.Launcher());
    ASSERT_NE(screen, nullptr);
    RECT client{}, outer{};
    GetClientRect(screen, &client);
    GetWindowRect(screen, &outer);
    // The picture's size is that of the client area; the frame comes on top of it.
    EXPECT_EQ(client.right - client.left, 400);
    EXPECT_EQ(client.bottom - client.top, 300);
    // Centring goes by the outer size: a window 420 wide on a screen 1920 wide starts at (1920 -
    // 420) / 2 = 750.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);

    // The picture's orange frame at its corner, its dark band inside.
    POINT corner{1, 1}, inside{10, 10};
    ClientToScreen(screen, &corner);
    ClientToScreen(screen, &inside);
    // The pixels are read from the screen and not from the window's own context, so they show what
    // is really visible. That is why the points were turned into screen coordinates.
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetPixel(dc, corner.x, corner.y), RGB(255, 128, 0));
    EXPECT_EQ(GetPixel(dc, inside.x, inside.y), RGB(28, 40, 80));
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(EndLaunch(), 0u);
}

TEST_F(StartupScreen, WindowIsAnUntitledTopmostFramedPopupOfAPlainClass) {
    InstallFolder install(SessionFolder() + L"installs\\styles", true,
                          ResourceLibrary::WithPicture);
    ScopedSetting noEvent(L"KV_STAND_IN_EVENT_DELAY_MS", L"never");
    HWND screen = ShowScreen(install.Launcher());
    ASSERT_NE(screen, nullptr);
    // The system adds WS_CLIPSIBLINGS to every top-level window and a window
    // edge to a sizing frame; everything else is as the launcher asked. (The
    // class's cursor, icons and brush are not told to other processes.)
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(screen, GWL_STYLE)) & ~WS_CLIPSIBLINGS,
              0x90840000u);
    // 0x208 is WS_EX_CLIENTEDGE (0x200) with WS_EX_TOPMOST (0x8).
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(screen, GWL_EXSTYLE)) & ~WS_EX_WINDOWEDGE, 0x208u);
    EXPECT_EQ(GetWindowTextLengthA(screen), 0);
    EXPECT_EQ(GetAncestor(screen, GA_PARENT), GetDesktopWindow());
    // GA_PARENT does not report an owner, so the owner is asked for separately.
    EXPECT_EQ(GetWindow(screen, GW_OWNER), nullptr);
    EXPECT_EQ(GetMenu(screen), nullptr);
    EXPECT_EQ(GetClassLongA(screen, GCL_STYLE), 0u);
    EXPECT_EQ(GetClassLongA(screen, GCL_CBCLSEXTRA), 0u);
    EXPECT_EQ(GetClassLongA(screen, GCL_CBWNDEXTRA), 0u);
    EXPECT_EQ(EndLaunch(), 0u);
}

TEST_F(StartupScreen, BorderAnswersAsCaption) {
    InstallFolder install(SessionFolder() + L"installs\\border", true,
                          ResourceLibrary::WithPicture);
    ScopedSetting noEvent(L"KV_STAND_IN_EVENT_DELAY_MS", L"never");
    HWND screen = ShowScreen(install.Launcher());
    ASSERT_NE(screen, nullptr);
    RECT outer{};
    GetWindowRect(screen, &outer);
    const int middleX = (outer.left + outer.right) / 2, middleY = (outer.top + outer.bottom) / 2;
    // The right and bottom of a RECT lie just outside the window, so right - 2 is the second pixel
    // from its edge, as left + 1 is on the other side.
    const struct {
        int x, y;
        LRESULT code;
    } cases[] = {
        {outer.left + 1, middleY, HTCAPTION},
        {outer.right - 2, middleY, HTCAPTION},
        {middleX, outer.top + 1, HTCAPTION},
        {middleX, outer.bottom - 2, HTCAPTION},
        {outer.left + 1, outer.top + 1, HTCAPTION},
        {outer.right - 2, outer.bottom - 2, HTCAPTION},
        {middleX, middleY, HTCLIENT},
    };
    // WM_NCHITTEST takes screen coordinates, hence the points from the outer rectangle.
    for (const auto& c : cases)
        EXPECT_EQ(SendMessageA(screen, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.code)
            << c.x << "," << c.y;
    EXPECT_EQ(EndLaunch(), 0u);
}

TEST_F(StartupScreen, AnyButtonDismissesItWhileTheLauncherWaitsOn) {
    InstallFolder install(SessionFolder() + L"installs\\click", true, ResourceLibrary::WithPicture);
    ScopedSetting noEvent(L"KV_STAND_IN_EVENT_DELAY_MS", L"never");
    for (UINT press : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) {
        HWND screen = ShowScreen(install.Launcher());
        ASSERT_NE(screen, nullptr);
        PostMessageA(screen, press, 0, MAKELPARAM(20, 20));
        // Gone at once, with no further input.
        EXPECT_TRUE(WaitUntil([screen] { return !IsWindow(screen); }, 3000)) << press;
        // A timeout means that the launcher process is still running 300 ms after its window went.
        EXPECT_EQ(WaitForSingleObject(launcher_.hProcess, 300), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_TRUE(LaunchEventExists());
        EXPECT_EQ(EndLaunch(), 0u);
    }
}

TEST_F(StartupScreen, NoLibraryOrNoPictureMeansNoScreenAndTheLaunchGoesOn) {
    ScopedSetting slowStart(L"KV_STAND_IN_EVENT_DELAY_MS", L"1000");
    for (ResourceLibrary library : {ResourceLibrary::None, ResourceLibrary::WithoutPicture}) {
        log_.Clear();
        InstallFolder install(SessionFolder() + L"installs\\no picture", true, library);
        DWORD exitCode = 0xDEAD;
        EXPECT_FALSE(ScreenSeenDuring(install.Launcher(), exitCode));
        EXPECT_EQ(exitCode, 0u);
        // The application was started once, although there was no screen to show.
        EXPECT_EQ(log_.StartCommands().size(), 1u);
        CloseStandIns();
    }
}

} // namespace
