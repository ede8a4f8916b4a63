// Holds the launch guard "KvLoaderEvent" the way a waiting launcher does,
// until the event named on its command line is set.
//
//   event_holder RELEASE_EVENT_NAME

#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, argv[1]);
    HANDLE guard = CreateEventA(nullptr, TRUE, FALSE, "KvLoaderEvent");
    if (!release || !guard)
        return 2;
    WaitForSingleObject(release, 60000);
    CloseHandle(guard);
    CloseHandle(release);
    return 0;
}
