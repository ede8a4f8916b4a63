#include "framework/files/file_name.h"
#include "launcher/application_command_line.h"
#include "launcher/application_path.h"
#include "launcher/launch_decision.h"
#include "launcher/win32/launcher.h"
#include "launcher/win32/startup_screen.h"

#include <cstdint>
#include <cstring>

namespace {

static_assert(sizeof(LoaderRecord) == 8, "the shared block has 8 bytes");

LoaderRecord gLoaderRecord{0, 1};

// A screen that cannot be made (no memory for its library's path) leaves the
// launch without one: the application is started already and is waited for.
void ShowStartupScreenIfPossible() {
    try {
        ShowStartupScreen();
    } catch (...) {
        CloseStartupScreen();
    }
}

// Starts the application beside the launcher, wide path and wide command
// line, and waits until it signals the event or ends. False when it could
// not be started.
//
// The startup screen comes up once the application's process exists: making
// the first window of a process (the display connection, the window itself)
// costs more than the launcher's whole start, and the application's own
// start runs meanwhile instead of after it.
bool RunApplication(HANDLE event, const wchar_t* argumentText, int showCommand) {
    const TFileName launcher = TFileName::ModulePath();
    const TFileName application = ApplicationPathOf(launcher);
    TString<WideChar> commandLine = ApplicationCommandLine(launcher, argumentText);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application.Text(), commandLine.GetBuffer(), nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    ShowStartupScreenIfPossible();

    // Without a launch event the process alone ends the wait.
    HANDLE handles[2] = {event, process.hProcess};
    const HANDLE* waited = event ? handles : handles + 1;
    const DWORD count = event ? 2 : 1;
    WaitWithStartupScreen(waited, count);
    WaitForMultipleObjects(count, waited, FALSE, INFINITE);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace

static_assert(sizeof(STARTUPINFOW) == 68, "the startup record has 68 bytes");

int StartApplication(HANDLE event, const LaunchText& text, int showCommand) {
    gLoaderRecord.processId = GetCurrentProcessId();
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof gLoaderRecord, kLoaderBlockName);
    void* view =
        mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof gLoaderRecord) : nullptr;
    if (!view) {
        if (mapping)
            CloseHandle(mapping);
        return 1;
    }
    std::memcpy(view, &gLoaderRecord, sizeof gLoaderRecord);

    // A refused allocation while the paths are made fails the start like a
    // process that could not be created: the block and the screen are still
    // released in their order before the exit code is given.
    bool started = false;
    try {
        started = RunApplication(event, text.wide, showCommand);
    } catch (...) {
    }

    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseStartupScreen();
    return started ? 0 : 1;
}
