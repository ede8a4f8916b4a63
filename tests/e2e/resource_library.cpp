// Stand-in for the common resource library "System\CommonRsc.dll": resources
// only, plus a note of every load, so that a test can tell whether the
// launcher loaded it. With KV_LIBRARY_LOG=FILE set, each load appends
// "loaded" to FILE.

#include <windows.h>

namespace {

void NoteLoad() {
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"KV_LIBRARY_LOG", path, MAX_PATH);
    if (!length || length >= MAX_PATH)
        return;
    HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(log, "loaded\n", 7, &written, nullptr);
    CloseHandle(log);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        NoteLoad();
    return TRUE;
}
