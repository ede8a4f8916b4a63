// The launcher with no main window open: it starts the application beside
// it with its own quoted path and the text, publishes its process id, and
// waits for the application's signal or end.

#include "e2e_support.h"

#include <gtest/gtest.h>

namespace {

class ApplicationStart : public ::testing::Test {
protected:
    void TearDown() override { CloseStandIns(); }

    std::wstring Folder(const std::wstring& name) const {
        return SessionFolder() + L"installs\\" + name;
    }

    // Its constructor puts the log's path in the environment, so the setting is in place before a
    // test starts a launcher that passes it on.
    StandInLog log_;
};

TEST_F(ApplicationStart, CommandLineIsTheQuotedLauncherPathThenTheTextUnchanged) {
    InstallFolder install(Folder(L"command line"), true, ResourceLibrary::None);
    const std::wstring texts[] = {L"a.wav b.wav", L"", L"\"C:\\take 1.wav\"  x "};
    std::vector<std::string> expected;
    for (const std::wstring& text : texts) {
        EXPECT_EQ(Launch(install.Launcher(), text), 0u) << Utf8(text);
        EXPECT_FALSE(LaunchEventExists());
        CloseStandIns();
        expected.push_back(Utf8(LauncherCommandLine(install.Launcher(), text)));
    }
    EXPECT_EQ(log_.StartCommands(), expected);
    // The launcher's path loses its last 4 characters, ".exe", and gains "-app.exe": Korvane.exe
    // becomes Korvane-app.exe, once for each of the 3 starts.
    EXPECT_EQ(
        log_.LinesAfter("module="),
        std::vector<std::string>(
            3, Utf8(install.Launcher().substr(0, install.Launcher().size() - 4)) + "-app.exe"));
}

TEST_F(ApplicationStart, SharedBlockHoldsTheLaunchersProcessIdAndOne) {
    InstallFolder install(Folder(L"loader"), true, ResourceLibrary::None);
    PROCESS_INFORMATION launcher = Start(LauncherCommandLine(install.Launcher(), L""));
    // Taken now because WaitForExit zeroes the structure.
    const DWORD launcherId = launcher.dwProcessId;
    EXPECT_EQ(WaitForExit(launcher), 0u);
    EXPECT_EQ(log_.LinesAfter("loader "),
              std::vector<std::string>{"pid=" + std::to_string(launcherId) + " constant=1"});
}

TEST_F(ApplicationStart, NoApplicationBesideTheLauncherEndsWithOneAtOnce) {
    InstallFolder install(Folder(L"no application"), false, ResourceLibrary::None);
    PROCESS_INFORMATION launcher = Start(LauncherCommandLine(install.Launcher(), L"x.wav"));
    // A launcher that went on waiting would be ended after 5 seconds and give 0xDEAD instead of 1.
    EXPECT_EQ(WaitForExit(launcher, 5000), 1u);
    EXPECT_FALSE(LaunchEventExists());
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ApplicationStart, ApplicationThatEndsWithoutTheSignalEndsTheWaitWithZero) {
    InstallFolder install(Folder(L"no signal"), true, ResourceLibrary::None);
    ScopedSetting noEvent(L"KV_STAND_IN_EVENT_DELAY_MS", L"never");
    ScopedSetting shortLived(L"KV_STAND_IN_LIFETIME_MS", L"300");
    EXPECT_EQ(Launch(install.Launcher(), L"x.wav"), 0u);
    EXPECT_EQ(log_.StartCommands().size(), 1u);
    EXPECT_TRUE(log_.LinesAfter("event").empty());
}

// The deepest launcher path the platform starts: the application's path is
// 4 characters longer and must stay below 260.
std::wstring DeepFolder(const std::wstring& base) {
    const size_t launcherLength = 255, nameLength = std::wstring(L"\\Korvane.exe").size();
    std::wstring folder = base;
    // Adds folders of at most 60 letters until the path is 243 characters, which with the 12 of
    // "\Korvane.exe" makes 255. A base of 100 grows by 61 to 161, by 61 to 222, then has room for
    // 20 letters and reaches 243.
    while (folder.size() + nameLength < launcherLength) {
        const size_t room = launcherLength - nameLength - folder.size() - 1;
        folder += L"\\" + std::wstring(room < 60 ? room : 60, L'd');
    }
    return folder;
}

TEST_F(ApplicationStart, WideAndLongInstallPathsReachTheApplicationExactly) {
    // Japanese and Cyrillic: outside the ANSI code page.
    const std::wstring folders[] = {Folder(L"\u65E5\u672C\u8A9E \u0416"),
                                    DeepFolder(Folder(L"deep"))};
    const std::wstring file = L"\u30D5\u30A1\u30A4\u30EB \u00C4.wav";
    // A base folder already longer than 243 characters comes back unchanged and is caught here.
    ASSERT_EQ(DeepFolder(Folder(L"deep")).size() + 12, 255u);
    for (const std::wstring& folder : folders) {
        log_.Clear();
        InstallFolder install(folder, true, ResourceLibrary::None);
        EXPECT_EQ(Launch(install.Launcher(), file), 0u) << Utf8(folder);
        EXPECT_EQ(log_.StartCommands(),
                  std::vector<std::string>{Utf8(LauncherCommandLine(install.Launcher(), file))});
        EXPECT_EQ(log_.LinesAfter("module="),
                  std::vector<std::string>{Utf8(folder + L"\\Korvane-app.exe")});
        // The install folder is removed at the end of this pass, and Windows does not delete the
        // file of a running program.
        CloseStandIns();
    }
}

} // namespace
