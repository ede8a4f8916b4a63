// Several files opened together start one launcher each, all at once: every
// file reaches the application exactly once, and exactly one application
// runs.

#include "e2e_support.h"
#include "launcher/launch_decision.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Longer than any bound a waiting launcher keeps: an application as slow as
// this to come up must not lose a file either.
constexpr DWORD kSlowStartMs = kUnwatchedGuardLimitMs + 5000;

TEST(LaunchBurst, EveryFileArrivesOnceAndOneApplicationRuns) {
    InstallFolder install(SessionFolder() + L"installs\\burst", true, ResourceLibrary::None);
    const struct {
        int launchers;
        bool applicationRunning;
        DWORD startDelayMs;
    } cases[] = {{4, false, 0}, {8, false, 0}, {8, true, 0}, {8, false, kSlowStartMs}};
    for (const auto& c : cases) {
        StandInLog log;
        ScopedSetting startDelay(L"KV_STAND_IN_START_DELAY_MS", std::to_wstring(c.startDelayMs));
        if (c.applicationRunning) {
            PROCESS_INFORMATION running = Start(ProgramFolder() + L"frame_stub.exe");
            ASSERT_TRUE(WaitUntil([] { return FindWindowA("KorvaneFrame", nullptr) != nullptr; }));
            CloseHandle(running.hThread);
            CloseHandle(running.hProcess);
        }
        std::vector<PROCESS_INFORMATION> launchers;
        std::vector<std::string> files;
        for (int i = 0; i < c.launchers; ++i) {
            const std::wstring file = L"take" + std::to_wstring(i) + L".wav";
            files.push_back(Utf8(file));
            launchers.push_back(Start(LauncherCommandLine(install.Launcher(), file)));
        }
        for (PROCESS_INFORMATION& launcher : launchers)
            EXPECT_EQ(WaitForExit(launcher, kTimeoutMs + c.startDelayMs), 0u);

        // The started application got its file on its command line, the
        // others came as records.
        const std::vector<std::string> starts = log.StartCommands();
        ASSERT_EQ(starts.size(), 1u)
            << c.launchers << " " << c.applicationRunning << " " << c.startDelayMs;
        std::vector<std::string> delivered;
        if (!c.applicationRunning)
            delivered.push_back(starts[0].substr(starts[0].rfind(' ') + 1));
        for (const std::string& record : log.Records())
            delivered.push_back(RecordText(record));
        std::sort(delivered.begin(), delivered.end());
        EXPECT_EQ(delivered, files)
            << c.launchers << " " << c.applicationRunning << " " << c.startDelayMs;
        EXPECT_FALSE(LaunchEventExists());
        CloseStandIns();
    }
}

// A launcher ended from outside releases the guard: the launcher waiting
// for it goes on at once and hands its file to the application's window.
TEST(LaunchBurst, AWaitingLauncherGoesOnWhenTheFirstIsEnded) {
    InstallFolder install(SessionFolder() + L"installs\\ended", true, ResourceLibrary::None);
    StandInLog log;
    ScopedSetting noEvent(L"KV_STAND_IN_EVENT_DELAY_MS", L"never");
    PROCESS_INFORMATION first = Start(LauncherCommandLine(install.Launcher(), L""));
    ASSERT_TRUE(WaitUntil([] { return FindWindowA("KorvaneFrame", nullptr) != nullptr; }));
    PROCESS_INFORMATION waiting = Start(LauncherCommandLine(install.Launcher(), L"late.wav"));
    EXPECT_EQ(WaitForSingleObject(waiting.hProcess, 1000), static_cast<DWORD>(WAIT_TIMEOUT));
    TerminateProcess(first.hProcess, 9);
    EXPECT_EQ(WaitForExit(first), 9u);
    EXPECT_EQ(WaitForExit(waiting, 5000), 0u);
    EXPECT_EQ(log.StartCommands().size(), 1u);
    const std::vector<std::string> records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RecordText(records[0]), "late.wav");
    CloseStandIns();
}

} // namespace
