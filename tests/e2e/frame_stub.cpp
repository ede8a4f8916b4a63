// Stand-in for the application: a window of class "KorvaneFrame" that paints
// its title and the last record it received, and logs what it sees. Started
// by the launcher it plays the application (its file may be copied beside
// the launcher as the "-app" executable); started directly it plays a
// running main window.
//
// Settings come from the environment, which a launcher passes on:
//   KV_STAND_IN_LOG=FILE           append one line per observation to FILE (UTF-8):
//                                  "start command=..." , "module=...",
//                                  "loader pid=P constant=C" or "loader none",
//                                  "window", "event set" or "event none",
//                                  "record dwData=D cbData=N bytes=HEX", then
//                                  per argument of the record's text, opened
//                                  with the narrow file functions:
//                                  "file text=FIRST LINE" or "file none"
//   KV_STAND_IN_START_DELAY_MS=N   take N ms to come up before the window opens
//   KV_STAND_IN_EVENT_DELAY_MS=N   set "KvLoaderEvent" N ms after the window
//                                  opened (default 200); "never": do not set it
//   KV_STAND_IN_LIFETIME_MS=N      end N ms after the window opened (default:
//                                  when the window is closed)
//   KV_STAND_IN_HANG_MS=N          on the first record, stop reading messages
//                                  for N ms before answering it (a hung window)
//   KV_STAND_IN_BUSY_AFTER_MS=M    instead, stop reading messages for the N ms
//                                  of KV_STAND_IN_HANG_MS M ms after the window
//                                  opened, with no record

#include "utf8_text.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT_PTR kEventTimer = 1;
constexpr UINT_PTR kLifetimeTimer = 2;
constexpr UINT_PTR kBusyTimer = 3;

std::wstring gLogPath;
std::wstring gStartText;
std::wstring gLastRecord = L"(none yet)";
DWORD gHangMs = 0;

std::wstring Setting(const wchar_t* name) {
    wchar_t value[32768];
    DWORD length = GetEnvironmentVariableW(name, value, 32768);
    return length && length < 32768 ? std::wstring(value, length) : std::wstring();
}

void Log(const std::string& line) {
    if (gLogPath.empty())
        return;
    if (FILE* log = _wfopen(gLogPath.c_str(), L"ab")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

std::wstring ModulePathInFull() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string DescribeLoaderBlock() {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "KvLoader");
    if (!mapping)
        return "loader none";
    const auto* fields = static_cast<const DWORD*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 8));
    std::string line = "loader none";
    if (fields) {
        line = "loader pid=" + std::to_string(fields[0]) + " constant=" + std::to_string(fields[1]);
        UnmapViewOfFile(fields);
    }
    CloseHandle(mapping);
    return line;
}

std::string DescribeRecord(const COPYDATASTRUCT& record) {
    std::string line = "record dwData=" + std::to_string(record.dwData) +
                       " cbData=" + std::to_string(record.cbData) + " bytes=";
    const auto* bytes = static_cast<const unsigned char*>(record.lpData);
    for (DWORD i = 0; i < record.cbData; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        line += hex;
    }
    return line;
}

void SignalLaunchEvent() {
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, "KvLoaderEvent");
    if (!event) {
        Log("event none");
        return;
    }
    SetEvent(event);
    CloseHandle(event);
    Log("event set");
}

void Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT area;
    GetClientRect(window, &area);
    FillRect(dc, &area, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    InflateRect(&area, -12, -12);
    const std::wstring text =
        L"Korvane stand-in application\n\ncommand line (the launcher's path first): " + gStartText +
        L"\n\nlast text received: " + gLastRecord;
    DrawTextW(dc, text.c_str(), -1, &area, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    EndPaint(window, &paint);
}

// Stops reading messages for the hang's time, once.
void Hang() {
    Sleep(gHangMs);
    gHangMs = 0;
}

// The arguments of a narrow text: blanks separate outside double quotes.
std::vector<std::string> ArgumentsOf(const std::string& text) {
    std::vector<std::string> arguments;
    std::string argument;
    bool quoted = false, inArgument = false;
    for (char ch : text) {
        if (ch == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (ch == ' ' || ch == '\t')) {
            if (inArgument)
                arguments.push_back(argument);
            argument.clear();
            inArgument = false;
        } else {
            argument += ch;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(argument);
    return arguments;
}

// What the application would open: each argument through the narrow file
// functions, which read their names in the ANSI code page.
void LogFilesOpened(const std::string& text) {
    for (const std::string& argument : ArgumentsOf(text)) {
        FILE* file = std::fopen(argument.c_str(), "rb");
        if (!file) {
            Log("file none");
            continue;
        }
        char line[128] = {};
        if (!std::fgets(line, sizeof line, file))
            line[0] = 0;
        std::fclose(file);
        Log(std::string("file text=") + line);
    }
}

void Receive(HWND window, const COPYDATASTRUCT& record) {
    Log(DescribeRecord(record));
    // The record's text is narrow, in the ANSI code page.
    const char* text = static_cast<const char*>(record.lpData);
    const int length = static_cast<int>(record.cbData ? strnlen(text, record.cbData) : 0);
    LogFilesOpened(std::string(text, length));
    gLastRecord.assign(MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, &gLastRecord[0],
                        static_cast<int>(gLastRecord.size()));
    InvalidateRect(window, nullptr, TRUE);
    Hang();
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COPYDATA:
        Receive(window, *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return TRUE;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_TIMER:
        KillTimer(window, wParam);
        if (wParam == kEventTimer)
            SignalLaunchEvent();
        else if (wParam == kBusyTimer)
            Hang();
        else
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    gLogPath = Setting(L"KV_STAND_IN_LOG");
    gStartText = GetCommandLineW();
    gHangMs = static_cast<DWORD>(_wtoi(Setting(L"KV_STAND_IN_HANG_MS").c_str()));
    const std::wstring eventDelay = Setting(L"KV_STAND_IN_EVENT_DELAY_MS");
    const std::wstring lifetime = Setting(L"KV_STAND_IN_LIFETIME_MS");
    const std::wstring busyAfter = Setting(L"KV_STAND_IN_BUSY_AFTER_MS");
    Log("start pid=" + std::to_string(GetCurrentProcessId()) + " command=" + Utf8(gStartText));
    Log("module=" + Utf8(ModulePathInFull()));
    Log(DescribeLoaderBlock());
    Sleep(static_cast<DWORD>(_wtoi(Setting(L"KV_STAND_IN_START_DELAY_MS").c_str())));

    WNDCLASSW frameClass{};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    frameClass.lpszClassName = L"KorvaneFrame";
    if (!RegisterClassW(&frameClass))
        return 2;
    HWND window = CreateWindowW(L"KorvaneFrame", L"Korvane stand-in", WS_OVERLAPPEDWINDOW, 40, 40,
                                560, 260, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 2;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    Log("window");
    if (eventDelay != L"never")
        SetTimer(window, kEventTimer, eventDelay.empty() ? 200 : _wtoi(eventDelay.c_str()),
                 nullptr);
    if (!lifetime.empty())
        SetTimer(window, kLifetimeTimer, _wtoi(lifetime.c_str()), nullptr);
    if (!busyAfter.empty())
        SetTimer(window, kBusyTimer, _wtoi(busyAfter.c_str()), nullptr);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
