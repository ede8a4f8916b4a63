#include "e2e_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Paths beyond MAX_PATH need the long form for file operations.
std::wstring LongForm(const std::wstring& path) {
    // The prefix switches off path normalisation, so the path has to be absolute and use
    // backslashes.
    return L"\\\\?\\" + path;
}

void CopyInto(const std::wstring& source, const std::wstring& target, std::vector<Made>& made) {
    ASSERT_TRUE(CopyFileW(LongForm(source).c_str(), LongForm(target).c_str(), FALSE))
        << Utf8(source) << " -> " << Utf8(target) << ": error " << GetLastError();
    // Reached only after a successful copy, since the assertion returns from the function on
    // failure.
    made.push_back({target, false});
}

void MakeFolders(const std::wstring& folder, std::vector<Made>& made) {
    // The search starts behind the drive's "C:\" and makes the part before each further backslash,
    // so "C:\a\b\" gives C:\a and then C:\a\b. Without the trailing backslash the last folder
    // would not be made.
    for (size_t end = folder.find(L'\\', 3); end != std::wstring::npos;
         end = folder.find(L'\\', end + 1)) {
        const std::wstring part = folder.substr(0, end);
        // A folder that already exists makes the call fail and is not recorded, so the cleanup
        // leaves it alone.
        if (CreateDirectoryW(LongForm(part).c_str(), nullptr))
            made.push_back({part, true});
    }
}

} // namespace

std::wstring SessionFolder() {
    wchar_t path[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, path);
    return std::wstring(path, length);
}

std::wstring ProgramFolder() {
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(length);
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

PROCESS_INFORMATION Start(const std::wstring& commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, so it gets a terminated copy of its own.
    std::vector<wchar_t> text(commandLine.begin(), commandLine.end());
    text.push_back(0);
    if (!CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        ADD_FAILURE() << "cannot start " << Utf8(commandLine) << ": error " << GetLastError();
    return process;
}

DWORD WaitForExit(PROCESS_INFORMATION& process, DWORD timeoutMs) {
    // A start that failed left the structure zeroed and is answered here without a wait.
    if (!process.hProcess)
        return 0xDEAD;
    DWORD exitCode = 0xDEAD;
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    else
        TerminateProcess(process.hProcess, 0xDEAD);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Zeroing lets a second call return at once instead of closing the handles twice; GuardHolder
    // relies on this.
    process = PROCESS_INFORMATION{};
    return exitCode;
}

bool LaunchEventExists() {
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, "KvLoaderEvent");
    if (event)
        CloseHandle(event);
    return event != nullptr;
}

std::wstring LauncherCommandLine(const std::wstring& launcherPath, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + launcherPath + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    return commandLine;
}

DWORD Launch(const std::wstring& launcherPath, const std::wstring& arguments) {
    PROCESS_INFORMATION launcher = Start(LauncherCommandLine(launcherPath, arguments));
    return WaitForExit(launcher);
}

std::wstring BuiltLauncher() {
    return ProgramFolder() + L"Korvane.exe";
}

ScopedSetting::ScopedSetting(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetEnvironmentVariableW(name, value.c_str());
}

ScopedSetting::~ScopedSetting() {
    // Removes the variable; a value it had before the constructor ran is not put back.
    SetEnvironmentVariableW(name_.c_str(), nullptr);
}

LogFile::LogFile(const wchar_t* setting)
    : path_(SessionFolder() + setting + std::to_wstring(GetCurrentProcessId()) + L".log"),
      setting_(setting, path_) {
    DeleteFileW(path_.c_str());
}

LogFile::~LogFile() {
    DeleteFileW(path_.c_str());
}

std::vector<std::string> LogFile::Lines() const {
    std::vector<std::string> lines;
    // A file that was not written yet cannot be opened and gives no lines.
    std::ifstream log(path_.c_str());
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

void LogFile::Clear() {
    DeleteFileW(path_.c_str());
}

std::vector<std::string> LogFile::LinesAfter(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines())
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line.substr(prefix.size()));
    return found;
}

std::vector<std::string> StandInLog::StartCommands() const {
    std::vector<std::string> commands;
    for (const std::string& start : LinesAfter("start "))
        commands.push_back(start.substr(start.find("command=") + 8));
    return commands;
}

std::string RecordText(const std::string& record) {
    std::string text;
    // Reads two hex digits at a time up to the first zero byte: "bytes=616200" gives "ab".
    for (size_t at = record.find("bytes=") + 6; at + 1 < record.size(); at += 2) {
        const char ch = static_cast<char>(std::stoi(record.substr(at, 2), nullptr, 16));
        if (ch == 0)
            break;
        text += ch;
    }
    return text;
}

void CloseStandIns() {
    while (HWND frame = FindWindowA("KorvaneFrame", nullptr)) {
        DWORD processId = 0;
        GetWindowThreadProcessId(frame, &processId);
        // Opened before the close message is posted, while the window still keeps the process
        // alive, so that there is a handle to wait on.
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
        PostMessageA(frame, WM_CLOSE, 0, 0);
        if (process) {
            // Waiting here keeps the loop from finding the same window again.
            WaitForSingleObject(process, kTimeoutMs);
            CloseHandle(process);
        } else {
            WaitUntil([frame] { return !IsWindow(frame); });
        }
    }
}

InstallFolder::InstallFolder(const std::wstring& folder, bool withApplication,
                             ResourceLibrary library)
    : folder_(folder), launcher_(folder + L"\\Korvane.exe") {
    MakeFolders(folder_ + L"\\", made_);
    const std::wstring built = ProgramFolder();
    CopyInto(built + L"Korvane.exe", launcher_, made_);
    if (withApplication)
        CopyInto(built + L"frame_stub.exe", folder_ + L"\\Korvane-app.exe", made_);
    if (library == ResourceLibrary::None)
        return;
    // The install folder exists by now, so only System is added to the list.
    MakeFolders(folder_ + L"\\System\\", made_);
    CopyInto(built + (library == ResourceLibrary::WithPicture ? L"common_rsc.dll"
                                                              : L"common_rsc_without_picture.dll"),
             folder_ + L"\\System\\CommonRsc.dll", made_);
}

InstallFolder::~InstallFolder() {
    // Backwards, because RemoveDirectoryW takes only empty folders: the contents were recorded
    // after the folder that holds them.
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
        const std::wstring path = LongForm(made->path);
        if (made->isFolder)
            RemoveDirectoryW(path.c_str());
        else
            DeleteFileW(path.c_str());
    }
}

GuardHolder::GuardHolder() {
    // A manual-reset event stays set, so a release that comes before the holder begins to wait is
    // not lost.
    release_ = CreateEventA(nullptr, TRUE, FALSE, "KvTestReleaseGuard");
    holder_ = Start(ProgramFolder() + L"event_holder.exe KvTestReleaseGuard");
    // The holder makes the guard in its own time, so construction lasts until the guard can be
    // seen.
    EXPECT_TRUE(WaitUntil(LaunchEventExists));
}

GuardHolder::~GuardHolder() {
    Release();
    CloseHandle(release_);
}

void GuardHolder::Release() {
    SetEvent(release_);
    // Once the holder has ended, its handle to the guard is closed too. The destructor calls this
    // again after an explicit release, and the wait then returns at once.
    WaitForExit(holder_);
}
