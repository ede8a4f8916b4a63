/*
 * Starts a copy of the test program and tells it, through an environment variable, which path it
 * should find for itself. The parent sets the variable, starts the child, removes the variable and
 * waits for the exit code; the child reads the variable back. The environment belongs to the whole
 * process, so nothing else should use it during the start.
 */
#include "program_copy.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include "framework/strings/utf8.h"

#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace {

#if defined(_WIN32)
const wchar_t kVariable[] = L"KV_EXPECTED_MODULE_PATH";
#else
const char kVariable[] = "KV_EXPECTED_MODULE_PATH";
#endif

} // namespace

#if defined(_WIN32)

TString<WideChar> ExpectedPathFromEnvironment() {
    const wchar_t* path = _wgetenv(kVariable);
    return TString<WideChar>(path);
}

int RunExpectingOwnPath(const std::filesystem::path& program, const char* filter) {
    // Quoted, since the path may contain spaces.
    std::wstring command = L"\"" + program.native() + L"\" --gtest_filter=";
    // Widening one char at a time is right only for ASCII filters.
    for (const char* ch = filter; *ch; ++ch)
        command += static_cast<wchar_t>(*ch);
    SetEnvironmentVariableW(kVariable, program.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, so it gets the string's own buffer. The null
    // environment lets the child inherit the variable.
    BOOL started = CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process);
    SetEnvironmentVariableW(kVariable, nullptr);
    if (!started)
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

#else

// Linux paths are bytes; the ones here are UTF-8.
TString<WideChar> ExpectedPathFromEnvironment() {
    TString<WideChar> wide;
    if (const char* path = std::getenv(kVariable))
        WideFromUtf8(path, static_cast<int32_t>(std::strlen(path)), wide);
    return wide;
}

int RunExpectingOwnPath(const std::filesystem::path& program, const char* filter) {
    const std::string filterArgument = std::string("--gtest_filter=") + filter;
    // The program's name comes first and a null ends the list, as exec-style arguments require.
    char* arguments[] = {const_cast<char*>(program.c_str()),
                         const_cast<char*>(filterArgument.c_str()), nullptr};
    setenv(kVariable, program.c_str(), 1);
    pid_t child = 0;
    int failed = posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ);
    unsetenv(kVariable);
    int status = 0;
    // The child is waited for only if it started; one ended by a signal has no exit code and gives
    // -1.
    if (failed != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

#endif
