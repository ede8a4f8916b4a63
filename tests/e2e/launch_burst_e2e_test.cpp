// Several files opened together start one launcher each, all at once: every
// file reaches the application exactly once, and exactly one application
// runs.

#include "e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(LaunchBurst, EveryFileArrivesOnceAndOneApplicationRuns) {
    InstallFolder install(SessionFolder() + L"installs\\burst", true, ResourceLibrary::None);
    const struct {
        int launchers;
        bool applicationRunning;
    } cases[] = {{4, false}, {8, false}, {8, true}};
    for (const auto& c : cases) {
        StandInLog log;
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
            EXPECT_EQ(WaitForExit(launcher), 0u);

        // The started application got its file on its command line, the
        // others came as records.
        const std::vector<std::string> starts = log.StartCommands();
        ASSERT_EQ(starts.size(), 1u) << c.launchers << " " << c.applicationRunning;
        std::vector<std::string> delivered;
        if (!c.applicationRunning)
            delivered.push_back(starts[0].substr(starts[0].rfind(' ') + 1));
        for (const std::string& record : log.Records())
            delivered.push_back(RecordText(record));
        std::sort(delivered.begin(), delivered.end());
        EXPECT_EQ(delivered, files) << c.launchers << " " << c.applicationRunning;
        EXPECT_FALSE(LaunchEventExists());
        CloseStandIns();
    }
}

} // namespace
