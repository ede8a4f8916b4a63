// Stand-in for the application's main window: a window of class
// "KorvaneFrame" that reports every copy-data record it receives.
//
//   frame_stub [--minimised] [--log FILE]
//
// Each record is printed on standard output and, with --log, appended to FILE
// as one line: "record dwData=D cbData=N bytes=HEX". Standard output also
// gets "ready" once the window exists. The program ends when its window is
// closed.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string gLogPath;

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

void Report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (gLogPath.empty())
        return;
    if (FILE* log = std::fopen(gLogPath.c_str(), "ab")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COPYDATA:
        Report(DescribeRecord(*reinterpret_cast<const COPYDATASTRUCT*>(lParam)));
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int main(int argc, char** argv) {
    int show = SW_SHOWNORMAL;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minimised") == 0)
            show = SW_SHOWMINNOACTIVE;
        else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            gLogPath = argv[++i];
    }

    WNDCLASSA frameClass{};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = GetModuleHandleA(nullptr);
    frameClass.lpszClassName = "KorvaneFrame";
    if (!RegisterClassA(&frameClass))
        return 2;
    HWND window = CreateWindowA("KorvaneFrame", "Korvane stand-in", WS_OVERLAPPEDWINDOW, 0, 0, 320,
                                200, nullptr, nullptr, frameClass.hInstance, nullptr);
    if (!window)
        return 2;
    ShowWindow(window, show);
    std::printf("ready\n");
    std::fflush(stdout);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
