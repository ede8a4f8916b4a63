#pragma once
// Shared steps of the launcher's end-to-end tests: starting programs with
// exact command lines, install folders laid out like a user's, the
// stand-in application's log, and holding the launch guard.

#include "utf8_text.h"

#include <windows.h>

#include <string>
#include <vector>

constexpr DWORD kTimeoutMs = 30000;

// Folder of the test program (and of everything built beside it), with a
// trailing backslash.
std::wstring ProgramFolder();

// A folder of this Wine session alone (its temporary folder), with a
// trailing backslash: logs and install folders go there, so that sessions
// running side by side do not meet.
std::wstring SessionFolder();

// Starts a program with exactly this command line; no handles are inherited.
PROCESS_INFORMATION Start(const std::wstring& commandLine);

// The exit code, or 0xDEAD when the process did not end in time (it is then
// ended).
DWORD WaitForExit(PROCESS_INFORMATION& process, DWORD timeoutMs = kTimeoutMs);

template <typename Probe> bool WaitUntil(Probe probe, DWORD timeoutMs = kTimeoutMs) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20))
        if (probe())
            return true;
    return probe();
}

bool LaunchEventExists();

// The command line of a launcher started as a user's shell would: its
// quoted path, then one space and the arguments when there are any.
std::wstring LauncherCommandLine(const std::wstring& launcherPath, const std::wstring& arguments);

// Runs a launcher to its end; returns its exit code.
DWORD Launch(const std::wstring& launcherPath, const std::wstring& arguments);

// The launcher of the build folder, with a stand-in application beside it
// and no resource library.
std::wstring BuiltLauncher();

// Sets an environment variable of this process (and of what it starts) for
// its lifetime.
class ScopedSetting {
public:
    ScopedSetting(const wchar_t* name, const std::wstring& value);
    ~ScopedSetting();

private:
    std::wstring name_;
};

// A log file in the session folder that the stand-in application (or the
// resource library) appends to while the setting that names it is alive.
class LogFile {
public:
    explicit LogFile(const wchar_t* setting);
    ~LogFile();
    std::vector<std::string> Lines() const;
    void Clear();
    // The lines that begin with `prefix`, without it.
    std::vector<std::string> LinesAfter(const std::string& prefix) const;

private:
    std::wstring path_;
    ScopedSetting setting_;
};

// The stand-in application's log.
class StandInLog : public LogFile {
public:
    StandInLog() : LogFile(L"KV_STAND_IN_LOG") {}
    std::vector<std::string> Records() const { return LinesAfter("record "); }
    // The command line of each started stand-in.
    std::vector<std::string> StartCommands() const;
};

// The text of a logged record "dwData=D cbData=N bytes=HEX", up to its
// terminator.
std::string RecordText(const std::string& record);

// Closes every stand-in main window of the session and waits for its
// process to end.
void CloseStandIns();

// What an install folder holds besides the launcher.
enum class ResourceLibrary { None, WithPicture, WithoutPicture };

// A file or folder made for a test, removed again in reverse order.
struct Made {
    std::wstring path;
    bool isFolder;
};

// A folder laid out like an installation: Korvane.exe, the stand-in as
// Korvane-app.exe (unless left out) and, as asked, System\CommonRsc.dll.
// Removed again at destruction. Paths may be as long as the platform allows.
class InstallFolder {
public:
    InstallFolder(const std::wstring& folder, bool withApplication, ResourceLibrary library);
    ~InstallFolder();
    const std::wstring& Launcher() const { return launcher_; }

private:
    std::wstring folder_;
    std::wstring launcher_;
    std::vector<Made> made_;
};

// Holds "KvLoaderEvent" from construction to Release or destruction, in
// another process, the way a waiting launcher does.
class GuardHolder {
public:
    GuardHolder();
    ~GuardHolder();
    void Release();

private:
    HANDLE release_;
    PROCESS_INFORMATION holder_;
};
