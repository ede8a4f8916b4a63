#include "launcher/launch_decision.h"
#include "launcher/win32/launcher.h"

#include <cstring>

namespace {

constexpr char kLaunchEventName[] = "KvLoaderEvent";

// Looks for the launch guard and makes it. When the guard is this
// launcher's own, `event` is its handle; when it is held, `held` is a handle
// to the holder's event, to wait on.
GuardOutcome TakeGuard(HANDLE& event, HANDLE& held) {
    event = held = nullptr;
    HANDLE existing = OpenEventA(EVENT_ALL_ACCESS, FALSE, kLaunchEventName);
    HANDLE created = existing ? nullptr : CreateEventA(nullptr, TRUE, FALSE, kLaunchEventName);
    const bool alreadyExisted = created && GetLastError() == ERROR_ALREADY_EXISTS;
    const GuardOutcome outcome =
        DecideGuard(existing != nullptr, created != nullptr, alreadyExisted);
    if (outcome == GuardOutcome::Held)
        held = existing ? existing : created;
    else
        event = created;
    return outcome;
}

// The process of the launcher whose launch is under way, as "KvLoader"
// names it, opened for waiting; null when there is none.
HANDLE OpenLaunchingProcess() {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, kLoaderBlockName);
    if (!mapping)
        return nullptr;
    LoaderRecord record{0, 0};
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof record)) {
        std::memcpy(&record, view, sizeof record);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    const uint32_t launcher = LaunchingProcessOf(record, GetCurrentProcessId());
    return launcher ? OpenProcess(SYNCHRONIZE, FALSE, launcher) : nullptr;
}

// One wait for a held guard; false when the launcher gives up. The holder's
// event is closed before any wait but the one on the launch: every handle to
// it keeps the event in being, and so the guard held, also for the waiters
// that look for it again meanwhile.
bool WaitOnce(HANDLE held, DWORD& lastWatched) {
    HANDLE launcher = OpenLaunchingProcess();
    const bool signalled = WaitForSingleObject(held, 0) == WAIT_OBJECT_0;
    const GuardWait wait =
        DecideGuardWait(launcher != nullptr, signalled, GetTickCount() - lastWatched);
    if (wait.kind == GuardWaitKind::OnLaunch) {
        const HANDLE handles[2] = {held, launcher};
        WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        lastWatched = GetTickCount();
    }
    CloseHandle(held);
    if (wait.kind == GuardWaitKind::OnLauncherEnd)
        WaitForSingleObject(launcher, wait.timeoutMs);
    else if (wait.kind == GuardWaitKind::Pause)
        Sleep(wait.timeoutMs);
    if (launcher)
        CloseHandle(launcher);
    return wait.kind != GuardWaitKind::GiveUp;
}

} // namespace

bool AcquireLaunchGuard(HANDLE& event) {
    DWORD lastWatched = GetTickCount();
    for (;;) {
        HANDLE held = nullptr;
        if (TakeGuard(event, held) != GuardOutcome::Held)
            return true;
        if (!WaitOnce(held, lastWatched))
            return false;
    }
}
