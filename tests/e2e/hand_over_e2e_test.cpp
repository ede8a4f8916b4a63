// The launcher next to a running main window: what it hands over, when it
// only brings the window to the front, and when it starts a further
// application instead.

#include "e2e_support.h"

#include <gtest/gtest.h>

namespace {

// One stand-in window serves every test; each test sets its state afresh.
class LauncherWithMainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        log_ = new StandInLog;
        ScopedSetting noEvent(L"KV_STAND_IN_EVENT_DELAY_MS", L"never");
        stub_ = Start(ProgramFolder() + L"frame_stub.exe");
        WaitUntil([] { return (frame_ = FindWindowA("KorvaneFrame", nullptr)) != nullptr; });
        other_ = CreateWindowA("STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
    }

    static void TearDownTestSuite() {
        CloseStandIns();
        WaitForExit(stub_);
        if (other_)
            DestroyWindow(other_);
        delete log_;
    }

    // Empties the log, sets the window's state and puts another window in
    // front of it.
    void OpenMainWindow(bool minimised) {
        ASSERT_NE(frame_, nullptr) << "the stand-in window did not appear";
        log_->Clear();
        ShowWindow(frame_, minimised ? SW_SHOWMINNOACTIVE : SW_RESTORE);
        SetForegroundWindow(other_);
        ASSERT_EQ(IsIconic(frame_) != 0, minimised);
        ASSERT_NE(GetForegroundWindow(), frame_);
    }

    // The restore is posted to the window, so it may follow the launch's end.
    static void ExpectActivated() {
        EXPECT_TRUE(WaitUntil([] { return !IsIconic(frame_); }, 3000));
        EXPECT_EQ(GetForegroundWindow(), frame_);
    }

    // Neither restored nor sent anything. (Whether it is in front is not
    // asked: the system may activate it when a started instance closes.)
    static void ExpectUntouched() {
        EXPECT_TRUE(IsIconic(frame_));
        EXPECT_TRUE(log_->Records().empty());
    }

    static PROCESS_INFORMATION stub_;
    static HWND frame_;
    static HWND other_;
    static StandInLog* log_;
};

PROCESS_INFORMATION LauncherWithMainWindow::stub_{};
HWND LauncherWithMainWindow::frame_ = nullptr;
HWND LauncherWithMainWindow::other_ = nullptr;
StandInLog* LauncherWithMainWindow::log_ = nullptr;

TEST_F(LauncherWithMainWindow, HeldGuardMakesTheLaunchWaitThenHandOver) {
    OpenMainWindow(true);
    GuardHolder guard;
    PROCESS_INFORMATION launcher = Start(LauncherCommandLine(BuiltLauncher(), L"file.wav"));
    Sleep(1000);
    EXPECT_EQ(WaitForSingleObject(launcher.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ExpectUntouched();
    guard.Release();
    EXPECT_EQ(WaitForExit(launcher), 0u);
    ExpectActivated();
    EXPECT_EQ(log_->Records(),
              (std::vector<std::string>{"dwData=0 cbData=9 bytes=66696c652e77617600"}));
}

TEST_F(LauncherWithMainWindow, EmptyCommandLineOnlyActivates) {
    OpenMainWindow(true);
    EXPECT_EQ(Launch(BuiltLauncher(), L""), 0u);
    ExpectActivated();
    EXPECT_TRUE(log_->Records().empty());
    EXPECT_FALSE(LaunchEventExists());
}

TEST_F(LauncherWithMainWindow, NoRecordMarkerOnlyActivates) {
    OpenMainWindow(true);
    EXPECT_EQ(Launch(BuiltLauncher(), L"_NR_"), 0u);
    ExpectActivated();
    EXPECT_TRUE(log_->Records().empty());
}

TEST_F(LauncherWithMainWindow, TextsThatAreNotExactMarkersAreHandedOver) {
    OpenMainWindow(false);
    EXPECT_EQ(Launch(BuiltLauncher(), L"_mi_"), 0u);
    EXPECT_EQ(Launch(BuiltLauncher(), L"x|_NR_"), 0u);
    ExpectActivated();
    EXPECT_EQ(log_->Records(), (std::vector<std::string>{
                                   "dwData=0 cbData=5 bytes=5f6d695f00",
                                   "dwData=0 cbData=7 bytes=787c5f4e525f00",
                               }));
}

TEST_F(LauncherWithMainWindow, SecondInstanceMarkerStartsTheApplicationAndLeavesTheWindowAlone) {
    OpenMainWindow(true);
    ScopedSetting shortLived(L"KV_STAND_IN_LIFETIME_MS", L"100");
    const std::wstring texts[] = {L"file.wav|_MI_", L"_MI_|_NR_", L"x| _MI_\t"};
    std::vector<std::string> expected;
    for (const std::wstring& text : texts) {
        EXPECT_EQ(Launch(BuiltLauncher(), text), 0u) << Utf8(text);
        expected.push_back(Utf8(LauncherCommandLine(BuiltLauncher(), text)));
    }
    ExpectUntouched();
    EXPECT_EQ(log_->StartCommands(), expected);
}

TEST_F(LauncherWithMainWindow, RecordsCarryTheTextAsReceivedAndItsTerminator) {
    OpenMainWindow(true);
    EXPECT_EQ(Launch(BuiltLauncher(), L"|||"), 0u);
    ExpectActivated();
    EXPECT_EQ(Launch(BuiltLauncher(), L"a b"), 0u);
    EXPECT_EQ(Launch(BuiltLauncher(), L"\"C:\\take 1.wav\""), 0u);
    // A first character beyond ASCII stays: 'Ä' is one byte in the ANSI
    // code page, so the record holds the 9 characters and the terminator.
    ASSERT_EQ(GetACP(), 1252u);
    EXPECT_EQ(Launch(BuiltLauncher(), L"\u00C4rger.wav"), 0u);
    EXPECT_EQ(log_->Records(), (std::vector<std::string>{
                                   "dwData=0 cbData=4 bytes=7c7c7c00",
                                   "dwData=0 cbData=4 bytes=61206200",
                                   "dwData=0 cbData=16 bytes=22433a5c74616b6520312e77617622"
                                   "00",
                                   "dwData=0 cbData=10 bytes=c4726765722e77617600",
                               }));
}

} // namespace
