// End-to-end tests of Korvane.exe: the launcher is started with exact
// command-line texts next to a stand-in main window and a holder of the
// launch guard, and what reached the window is read back from its log.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kTimeoutMs = 30000;

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Starts a program with exactly this command line.
PROCESS_INFORMATION Start(const std::string& commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a writable buffer, hence the copy with its own terminator. A failed
    // start is recorded and leaves the handles null, which Launch checks.
    std::vector<char> text(commandLine.begin(), commandLine.end());
    text.push_back(0);
    if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        ADD_FAILURE() << "cannot start " << commandLine << ": error " << GetLastError();
    return process;
}

// Closes both handles, so call it once per started process. One that outlasts the timeout is
// terminated and reported as 0xDEAD, which no test here expects as an exit code.
DWORD WaitForExit(PROCESS_INFORMATION& process) {
    DWORD exitCode = 0xDEAD;
    if (WaitForSingleObject(process.hProcess, kTimeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    else
        TerminateProcess(process.hProcess, 0xDEAD);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

// Probes before sleeping, so a condition that already holds costs no delay. Only the sleeps count
// towards the limit: 30000 / 20 gives at most 1500 probes.
template <typename Probe> bool WaitUntil(Probe probe) {
    for (DWORD waited = 0; waited < kTimeoutMs; waited += 20) {
        if (probe())
            return true;
        Sleep(20);
    }
    return false;
}

bool LaunchEventExists() {
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, "KvLoaderEvent");
    // A named event lives while a handle to it is open, so the probe must close its own or it
    // would keep the guard alive.
    if (event)
        CloseHandle(event);
    return event != nullptr;
}

// Runs the launcher with `arguments` after its own quoted path; returns its
// exit code.
DWORD Launch(const std::string& arguments) {
    std::string commandLine = "\"" + ProgramFolder() + "Korvane.exe\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    PROCESS_INFORMATION launcher = Start(commandLine);
    return launcher.hProcess ? WaitForExit(launcher) : 0xDEAD;
}

// Holds "KvLoaderEvent" from construction to destruction, in another process.
class GuardHolder {
public:
    GuardHolder() {
        // Created before the holder starts, because the holder receives only the name.
        release_ = CreateEventA(nullptr, TRUE, FALSE, "KvTestReleaseGuard");
        holder_ = Start(ProgramFolder() + "event_holder.exe KvTestReleaseGuard");
        EXPECT_TRUE(WaitUntil(LaunchEventExists));
    }
    ~GuardHolder() {
        SetEvent(release_);
        // Waiting for the holder to end keeps its guard from reaching into the next test.
        WaitForExit(holder_);
        CloseHandle(release_);
    }

private:
    HANDLE release_;
    PROCESS_INFORMATION holder_;
};

// One stand-in window serves every test; each test sets its state afresh.
class LauncherWithMainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        logPath_ = ProgramFolder() + "frame_" + std::to_string(GetCurrentProcessId()) + ".log";
        stub_ = Start(ProgramFolder() + "frame_stub.exe --log \"" + logPath_ + "\"");
        // A timeout leaves frame_ null, which OpenMainWindow reports in each test.
        WaitUntil([] {
            frame_ = FindWindowA("KorvaneFrame", nullptr);
            return frame_ != nullptr;
        });
        other_ = CreateWindowA("STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
    }

    static void TearDownTestSuite() {
        if (frame_)
            PostMessageA(frame_, WM_CLOSE, 0, 0);
        if (stub_.hProcess)
            WaitForExit(stub_);
        DeleteFileA(logPath_.c_str());
        if (other_)
            DestroyWindow(other_);
    }

    // Empties the record log, sets the window's state and puts another
    // window in front of it.
    void OpenMainWindow(bool minimised) {
        ASSERT_NE(frame_, nullptr) << "the stand-in window did not appear";
        DeleteFileA(logPath_.c_str());
        ShowWindow(frame_, minimised ? SW_SHOWMINNOACTIVE : SW_RESTORE);
        SetForegroundWindow(other_);
        ASSERT_EQ(IsIconic(frame_) != 0, minimised);
        // If the window were already in front, ExpectActivated could pass without the launcher
        // doing anything.
        ASSERT_NE(GetForegroundWindow(), frame_);
    }

    static std::vector<std::string> Records() {
        std::vector<std::string> records;
        // A missing file yields no records, so OpenMainWindow can empty the log by deleting it.
        std::ifstream log(logPath_);
        for (std::string line; std::getline(log, line);)
            records.push_back(line);
        return records;
    }

    static void ExpectActivated() {
        EXPECT_FALSE(IsIconic(frame_));
        EXPECT_EQ(GetForegroundWindow(), frame_);
    }

    // Only meaningful after OpenMainWindow(true), since a window that was never minimised fails
    // the first check.
    static void ExpectUntouched() {
        EXPECT_TRUE(IsIconic(frame_));
        EXPECT_NE(GetForegroundWindow(), frame_);
        EXPECT_TRUE(Records().empty());
    }

    static PROCESS_INFORMATION stub_;
    static HWND frame_;
    static HWND other_;
    static std::string logPath_;
};

PROCESS_INFORMATION LauncherWithMainWindow::stub_{};
HWND LauncherWithMainWindow::frame_ = nullptr;
HWND LauncherWithMainWindow::other_ = nullptr;
std::string LauncherWithMainWindow::logPath_;

TEST_F(LauncherWithMainWindow, HeldGuardEndsTheLaunchAtOnce) {
    OpenMainWindow(true);
    GuardHolder guard;
    EXPECT_EQ(Launch("_MI_"), 1u);
    EXPECT_EQ(Launch("file.wav"), 1u);
    ExpectUntouched();
}

TEST_F(LauncherWithMainWindow, EmptyCommandLineOnlyActivates) {
    OpenMainWindow(true);
    EXPECT_EQ(Launch(""), 0u);
    ExpectActivated();
    EXPECT_TRUE(Records().empty());
    EXPECT_FALSE(LaunchEventExists());
}

TEST_F(LauncherWithMainWindow, NoRecordMarkerOnlyActivates) {
    OpenMainWindow(true);
    EXPECT_EQ(Launch("_NR_"), 0u);
    ExpectActivated();
    EXPECT_TRUE(Records().empty());
}

TEST_F(LauncherWithMainWindow, TextsThatAreNotExactMarkersAreHandedOver) {
    OpenMainWindow(false);
    EXPECT_EQ(Launch("_mi_"), 0u);
    EXPECT_EQ(Launch("x|_NR_"), 0u);
    ExpectActivated();
    // cbData counts the terminating zero: "_mi_" is 4 characters and gives 5, "x|_NR_" is 6 and
    // gives 7. The records stand in launch order.
    EXPECT_EQ(Records(), (std::vector<std::string>{
                             "record dwData=0 cbData=5 bytes=5f6d695f00",
                             "record dwData=0 cbData=7 bytes=787c5f4e525f00",
                         }));
}

// The marker is tried as the last field between bars, as the first one beside _NR_, and padded
// with a space and a tab.
TEST_F(LauncherWithMainWindow, SecondInstanceMarkerLeavesTheWindowAlone) {
    OpenMainWindow(true);
    // The application start is not built yet, so the launch ends with 1.
    EXPECT_EQ(Launch("file.wav|_MI_"), 1u);
    EXPECT_EQ(Launch("_MI_|_NR_"), 1u);
    EXPECT_EQ(Launch("x| _MI_\t"), 1u);
    ExpectUntouched();
}

TEST_F(LauncherWithMainWindow, RecordsCarryTheTextAndItsTerminator) {
    OpenMainWindow(true);
    EXPECT_EQ(Launch("|||"), 0u);
    // Checked after the first launch, the only one that finds the window minimised.
    ExpectActivated();
    EXPECT_EQ(Launch("a b"), 0u);
    EXPECT_EQ(Launch("\"C:\\take 1.wav\""), 0u);
    // Quotes and spaces arrive unchanged: the quoted path has 15 characters including both quotes,
    // so cbData is 16.
    EXPECT_EQ(Records(), (std::vector<std::string>{
                             "record dwData=0 cbData=4 bytes=7c7c7c00",
                             "record dwData=0 cbData=4 bytes=61206200",
                             "record dwData=0 cbData=16 bytes=22433a5c74616b6520312e77617622"
                             "00",
                         }));
}

TEST(LauncherWithoutMainWindow, StartsTheApplicationAndReleasesTheGuard) {
    ASSERT_EQ(FindWindowA("KorvaneFrame", nullptr), nullptr);
    // The application start is not built yet: nothing starts, exit code 1.
    EXPECT_EQ(Launch("file.wav"), 1u);
    EXPECT_FALSE(LaunchEventExists());
}

} // namespace
