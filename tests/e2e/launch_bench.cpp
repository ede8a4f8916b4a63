// Launch-time benchmark, run under Wine by bench/launch_bench.sh. In an
// install folder of its own (the launcher, the stand-in application as its
// "-app" executable, the least launcher, the startup picture's library) it
// times, in interleaved rounds:
//   - a first start, from starting a program to the stand-in's main window:
//     the stand-in started directly, the least launcher, the launcher with
//     the startup screen switched off and with it on;
//   - a hand-over to a running stand-in, from starting a program to its end:
//     the least launcher and the launcher.
// Prints markdown tables of medians with their spread, and of the ratios per
// round against the least launcher and against the direct start.
//
//   launch_bench [REPETITIONS]

#include "e2e_support.h"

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

bool SetStartupScreen(bool on) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD value = on ? 1 : 0;
    const bool written =
        RegSetValueExW(key, L"StartupScreen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

// The programs timed, laid out like an installation in the temporary folder.
class BenchFolder {
public:
    BenchFolder() {
        folder_ = SessionFolder() + L"KvLaunchBench\\";
        const std::wstring built = ProgramFolder();
        ok_ = Make(folder_) && Make(folder_ + L"System\\") &&
              Copy(built + L"Korvane.exe", L"Korvane.exe") &&
              Copy(built + L"frame_stub.exe", L"Korvane-app.exe") &&
              Copy(built + L"least_launcher.exe", L"least_launcher.exe") &&
              Copy(built + L"common_rsc.dll", L"System\\CommonRsc.dll");
    }
    ~BenchFolder() {
        for (auto made = made_.rbegin(); made != made_.rend(); ++made)
            if (!DeleteFileW(made->c_str()))
                RemoveDirectoryW(made->c_str());
    }
    bool Ok() const { return ok_; }
    std::wstring operator/(const wchar_t* name) const { return folder_ + name; }

private:
    bool Make(const std::wstring& folder) {
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        made_.push_back(folder);
        return true;
    }
    bool Copy(const std::wstring& source, const wchar_t* name) {
        if (!CopyFileW(source.c_str(), (folder_ + name).c_str(), FALSE)) {
            std::fprintf(stderr, "cannot copy %s\n", Utf8(source).c_str());
            return false;
        }
        made_.push_back(folder_ + name);
        return true;
    }

    std::wstring folder_;
    std::vector<std::wstring> made_;
    bool ok_ = false;
};

PROCESS_INFORMATION StartProgram(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                   &process);
    return process;
}

bool EndOf(PROCESS_INFORMATION& process) {
    const bool ended = WaitForSingleObject(process.hProcess, kTimeoutMs) == WAIT_OBJECT_0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

// Starts `program`, waits for the main window, and returns the milliseconds
// that took; then waits for a launcher to end (once the stand-in has
// signalled that it is up) and closes the window. Negative when it failed.
double TimeToMainWindow(const std::wstring& program) {
    const double start = NowMs();
    PROCESS_INFORMATION process = StartProgram(program, L"");
    if (!process.hProcess)
        return -1;
    HWND window = nullptr;
    while (!(window = FindWindowA("KorvaneFrame", nullptr)) && NowMs() - start < kTimeoutMs)
        Sleep(1);
    const double elapsed = NowMs() - start;
    DWORD owner = 0;
    if (window)
        GetWindowThreadProcessId(window, &owner);
    if (owner != process.dwProcessId)
        WaitForSingleObject(process.hProcess, kTimeoutMs);
    CloseStandIns();
    const bool ended = EndOf(process);
    return window && ended ? elapsed : -1;
}

// Starts `program` with a file to hand over to the running stand-in and
// returns the milliseconds to its end; negative when it failed.
double TimeHandOver(const std::wstring& program) {
    const double start = NowMs();
    PROCESS_INFORMATION process = StartProgram(program, L"take.wav");
    if (!process.hProcess)
        return -1;
    const bool ended = EndOf(process);
    return ended ? NowMs() - start : -1;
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

void PrintRow(const std::string& name, const std::vector<double>& values, const char* format) {
    const Figure figure = FigureOf(values);
    std::printf("| %s | ", name.c_str());
    std::printf(format, figure.median);
    std::printf(" | ");
    std::printf(format, figure.low);
    std::printf(" to ");
    std::printf(format, figure.high);
    std::printf(" |\n");
}

std::vector<double> Ratios(const std::vector<double>& times, const std::vector<double>& bases) {
    std::vector<double> ratios;
    for (size_t i = 0; i < times.size(); ++i)
        ratios.push_back(times[i] / bases[i]);
    return ratios;
}

// One timed kind of start within a round.
struct Contender {
    const char* name;
    std::wstring program;
    bool startupScreen;
    std::vector<double> times;
};

// Runs one round of `contenders`, rotating who goes first so that drift
// favours none; false when a start failed.
template <typename Timer> bool RunRound(std::vector<Contender>& contenders, int round, Timer time) {
    const size_t count = contenders.size();
    for (size_t k = 0; k < count; ++k) {
        Contender& contender = contenders[(k + round) % count];
        if (!SetStartupScreen(contender.startupScreen))
            return false;
        const double ms = time(contender.program);
        if (ms <= 0) {
            std::fprintf(stderr, "%s failed in round %d\n", contender.name, round + 1);
            return false;
        }
        contender.times.push_back(ms);
    }
    return true;
}

void PrintFirstStarts(const std::vector<Contender>& starts, int repetitions) {
    const std::vector<double>& direct = starts[0].times;
    const std::vector<double>& least = starts[1].times;
    std::printf("| first start, %d interleaved rounds | median | spread |\n", repetitions);
    std::printf("|---|---|---|\n");
    for (const Contender& contender : starts)
        PrintRow(std::string(contender.name) + " to the stand-in's main window (ms)",
                 contender.times, "%.1f");
    PrintRow("ratio launcher without picture / least (target 1.05 or below)",
             Ratios(starts[2].times, least), "%.2f");
    PrintRow("ratio launcher with picture / least (target 1.10 or below)",
             Ratios(starts[3].times, least), "%.2f");
    PrintRow("ratio least / direct", Ratios(least, direct), "%.2f");
    PrintRow("ratio launcher without picture / direct", Ratios(starts[2].times, direct), "%.2f");
    PrintRow("ratio launcher with picture / direct", Ratios(starts[3].times, direct), "%.2f");
}

void PrintHandOvers(const std::vector<Contender>& handOvers, int repetitions) {
    std::printf("| hand-over to a running window, %d interleaved pairs | median | spread |\n",
                repetitions);
    std::printf("|---|---|---|\n");
    for (const Contender& contender : handOvers)
        PrintRow(std::string(contender.name) + " started to its end (ms)", contender.times, "%.1f");
    PrintRow("ratio launcher / least (target 1.02 or below)",
             Ratios(handOvers[1].times, handOvers[0].times), "%.2f");
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(5, std::atoi(argv[1])) : 10;
    BenchFolder folder;
    if (!folder.Ok())
        return 1;
    SetEnvironmentVariableW(L"KV_STAND_IN_EVENT_DELAY_MS", L"10");

    std::vector<Contender> starts = {
        {"stand-in started directly", folder / L"Korvane-app.exe", false, {}},
        {"least launcher", folder / L"least_launcher.exe", false, {}},
        {"launcher without picture", folder / L"Korvane.exe", false, {}},
        {"launcher with picture", folder / L"Korvane.exe", true, {}},
    };
    for (int round = 0; round < repetitions; ++round)
        if (!RunRound(starts, round, TimeToMainWindow))
            return 1;

    std::vector<Contender> handOvers = {
        {"least launcher", folder / L"least_launcher.exe", false, {}},
        {"launcher", folder / L"Korvane.exe", false, {}},
    };
    PROCESS_INFORMATION standIn = StartProgram(folder / L"Korvane-app.exe", L"");
    HWND window = nullptr;
    for (DWORD waited = 0; !(window = FindWindowA("KorvaneFrame", nullptr)) && waited < kTimeoutMs;
         waited += 10)
        Sleep(10);
    bool handedOver = window != nullptr;
    for (int round = 0; round < repetitions && handedOver; ++round)
        handedOver = RunRound(handOvers, round, TimeHandOver);
    CloseStandIns();
    EndOf(standIn);
    if (!handedOver)
        return 1;

    PrintFirstStarts(starts, repetitions);
    std::printf("\n");
    PrintHandOvers(handOvers, repetitions);
    return 0;
}
