// The least any launcher must do, as the launch benchmark's yardstick: a
// program with no framework that loads the system libraries the launcher
// loads (user32, gdi32, advapi32, winmm) and either hands its argument text
// to a running main window or starts the application beside it
// ("Korvane-app.exe") and waits for its signal or its end.
//
//   least_launcher [ARGUMENTS]

#include <windows.h>
// After windows.h, which it builds on.
#include <mmsystem.h>

#include <cstring>
#include <cwchar>

namespace {

// One entry of each library the launcher imports, so that the loader maps
// them all at start as it does for the launcher.
void* volatile gImports[] = {reinterpret_cast<void*>(&GetStockObject),
                             reinterpret_cast<void*>(&RegCloseKey),
                             reinterpret_cast<void*>(&mmioClose)};

// Past the program name and the blanks after it.
template <typename CharT> const CharT* ArgumentText(const CharT* commandLine) {
    bool quoted = false;
    while (*commandLine && (quoted || (*commandLine != ' ' && *commandLine != '\t'))) {
        quoted ^= *commandLine == '"';
        ++commandLine;
    }
    while (*commandLine == ' ' || *commandLine == '\t')
        ++commandLine;
    return commandLine;
}

int HandOver(HWND window, const char* text) {
    COPYDATASTRUCT record{0, static_cast<DWORD>(std::strlen(text) + 1), const_cast<char*>(text)};
    SetForegroundWindow(window);
    SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    return 0;
}

int Start(const wchar_t* arguments, int showCommand) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t application[MAX_PATH + 16];
    std::memcpy(application, self, (length + 1) * sizeof(wchar_t));
    std::wcscpy(std::wcsrchr(application, L'\\') + 1, L"Korvane-app.exe");
    static wchar_t commandLine[32768];
    wsprintfW(commandLine, *arguments ? L"\"%s\" %s" : L"\"%s\"", self, arguments);

    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "KvLoaderEvent");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application, commandLine, nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup, &process))
        return 1;
    CloseHandle(process.hThread);
    HANDLE handles[2] = {event, process.hProcess};
    WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(event);
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    if (HWND window = FindWindowA("KorvaneFrame", nullptr))
        return HandOver(window, ArgumentText(GetCommandLineA()));
    return Start(ArgumentText(GetCommandLineW()), showCommand);
}
