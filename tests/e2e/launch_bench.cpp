// Launch-time benchmark, run under Wine by bench/launch_bench.sh: the time
// from starting the launcher to the stand-in application's main window,
// against starting the stand-in directly, in interleaved pairs (startup
// screen switched off). Prints a markdown table of medians with their spread.
//
//   launch_bench [REPETITIONS]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const wchar_t kSettingKey[] = L"Software\\Halvard Sonics\\KorvanePro6\\General";

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

bool SwitchStartupScreenOff() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD off = 0;
    const bool written =
        RegSetValueExW(key, L"StartupScreen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off),
                       sizeof off) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

// Starts `program`, waits for the main window, and returns the milliseconds
// that took; then closes the window and waits for the program (and for
// whatever it started) to end. Negative when it failed.
double TimeToMainWindow(const std::wstring& program) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const double start = NowMs();
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    HWND window = nullptr;
    while (!(window = FindWindowA("KorvaneFrame", nullptr)) && NowMs() - start < 30000)
        Sleep(1);
    const double elapsed = NowMs() - start;
    if (window) {
        DWORD windowProcessId = 0;
        GetWindowThreadProcessId(window, &windowProcessId);
        HANDLE owner = OpenProcess(SYNCHRONIZE, FALSE, windowProcessId);
        // A launcher ends once the stand-in has signalled that it is up.
        if (windowProcessId != process.dwProcessId)
            WaitForSingleObject(process.hProcess, 30000);
        PostMessageA(window, WM_CLOSE, 0, 0);
        if (owner) {
            WaitForSingleObject(owner, 30000);
            CloseHandle(owner);
        }
    }
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return window ? elapsed : -1;
}

struct Figure {
    double median, low, high;
};

Figure FigureOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void PrintRow(const char* name, const Figure& figure, const char* format) {
    std::printf("| %s | ", name);
    std::printf(format, figure.median);
    std::printf(" | ");
    std::printf(format, figure.low);
    std::printf(" to ");
    std::printf(format, figure.high);
    std::printf(" |\n");
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(5, std::atoi(argv[1])) : 10;
    const std::wstring folder = ProgramFolder();
    if (!SwitchStartupScreenOff())
        return 1;
    SetEnvironmentVariableW(L"KV_STAND_IN_EVENT_DELAY_MS", L"10");

    std::vector<double> direct, launched, ratios;
    for (int i = 0; i < repetitions; ++i) {
        // Alternate which of the pair goes first, so drift favours neither.
        double directMs, launchedMs;
        if (i % 2) {
            launchedMs = TimeToMainWindow(folder + L"Korvane.exe");
            directMs = TimeToMainWindow(folder + L"Korvane-app.exe");
        } else {
            directMs = TimeToMainWindow(folder + L"Korvane-app.exe");
            launchedMs = TimeToMainWindow(folder + L"Korvane.exe");
        }
        if (directMs <= 0 || launchedMs <= 0) {
            std::fprintf(stderr, "a start failed in repetition %d\n", i + 1);
            return 1;
        }
        direct.push_back(directMs);
        launched.push_back(launchedMs);
        ratios.push_back(launchedMs / directMs);
    }

    std::printf("| launch, %d interleaved pairs | median | spread |\n", repetitions);
    std::printf("|---|---|---|\n");
    PrintRow("stand-in started directly to its main window (ms)", FigureOf(direct), "%.1f");
    PrintRow("launcher started to the stand-in's main window (ms)", FigureOf(launched), "%.1f");
    PrintRow("ratio launcher / direct, per pair (target 1.15 or below)", FigureOf(ratios), "%.2f");
    return 0;
}
