// A running main window that stops reading its messages: the launch gives
// up within the launcher's limit and releases the guard, so later launches
// are not blocked.

#include "e2e_support.h"

#include <gtest/gtest.h>

namespace {

// Whether the window answers within a short time.
bool Answers(HWND window) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &answer) != 0;
}

// A stand-in main window that stops reading its messages for `hangMs`: on
// its first record or, with `busyAfterMs`, that long after it opened.
class HangingStandIn {
public:
    HangingStandIn(const wchar_t* hangMs, const wchar_t* busyAfterMs) {
        ScopedSetting noEvent(L"KV_STAND_IN_EVENT_DELAY_MS", L"never");
        ScopedSetting hang(L"KV_STAND_IN_HANG_MS", hangMs);
        ScopedSetting busy(L"KV_STAND_IN_BUSY_AFTER_MS", busyAfterMs ? busyAfterMs : L"");
        process_ = Start(ProgramFolder() + L"frame_stub.exe");
        WaitUntil([this] { return (frame_ = FindWindowA("KorvaneFrame", nullptr)) != nullptr; });
    }
    ~HangingStandIn() {
        CloseStandIns();
        WaitForExit(process_);
    }
    HWND Frame() const { return frame_; }

private:
    PROCESS_INFORMATION process_{};
    HWND frame_ = nullptr;
};

TEST(HungMainWindow, LaunchGivesUpWithinItsLimitAndTheNextLaunchesGoOn) {
    StandInLog log;
    HangingStandIn standIn(L"21500", nullptr);
    HWND frame = standIn.Frame();
    ASSERT_NE(frame, nullptr);

    // The window takes the record and hangs while handling it: the launch
    // waits for it up to its limit of 20 s.
    DWORD start = GetTickCount();
    EXPECT_EQ(Launch(BuiltLauncher(), L"first.wav"), 1u);
    const DWORD firstMs = GetTickCount() - start;
    EXPECT_GE(firstMs, 19000u);
    EXPECT_LT(firstMs, 25000u);
    EXPECT_FALSE(LaunchEventExists());

    // By now the window counts as hung: the next launch gives up at once.
    start = GetTickCount();
    EXPECT_EQ(Launch(BuiltLauncher(), L"second.wav"), 1u);
    EXPECT_LT(GetTickCount() - start, 5000u);

    // Once the window reads its messages again, a launch hands over.
    ASSERT_TRUE(WaitUntil([frame] { return Answers(frame); }));
    EXPECT_EQ(Launch(BuiltLauncher(), L"third.wav"), 0u);
    std::vector<std::string> texts;
    for (const std::string& record : log.Records())
        texts.push_back(RecordText(record));
    EXPECT_EQ(texts, (std::vector<std::string>{"first.wav", "third.wav"}));
}

// A minimised window that stops reading its messages: bringing it to the
// front must not wait for it either.
TEST(HungMinimisedWindow, BringingItToTheFrontDoesNotHoldTheLaunch) {
    StandInLog log;
    HangingStandIn standIn(L"9000", L"300");
    HWND frame = standIn.Frame();
    ASSERT_NE(frame, nullptr);
    ShowWindow(frame, SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(frame));
    ASSERT_TRUE(WaitUntil([frame] { return IsHungAppWindow(frame) != FALSE; }, 8000))
        << "the window never counted as hung";

    const DWORD start = GetTickCount();
    EXPECT_EQ(Launch(BuiltLauncher(), L"busy.wav"), 1u);
    EXPECT_LT(GetTickCount() - start, 3000u);
    EXPECT_FALSE(LaunchEventExists());
    ASSERT_TRUE(WaitUntil([frame] { return Answers(frame); }));
    EXPECT_TRUE(log.Records().empty());
}

} // namespace
