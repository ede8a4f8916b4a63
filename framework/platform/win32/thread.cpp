#include "framework/platform/thread.h"

#include <windows.h>

#include <new>

namespace platform {
namespace {

// The entry and its argument travel to the new thread in a record that the
// thread frees as soon as it has read it.
struct StartRecord {
    ThreadEntry entry;
    void* argument;
};

DWORD WINAPI ThreadStart(void* parameter) {
    StartRecord record = *static_cast<StartRecord*>(parameter);
    delete static_cast<StartRecord*>(parameter);
    return record.entry(record.argument);
}

} // namespace

ThreadHandle CreateHeldThread(ThreadEntry entry, void* argument) {
    auto* record = new (std::nothrow) StartRecord{entry, argument};
    if (!record)
        return nullptr;
    HANDLE thread = CreateThread(nullptr, 0, ThreadStart, record, CREATE_SUSPENDED, nullptr);
    if (!thread)
        delete record;
    return thread;
}

void ReleaseHeldThread(ThreadHandle thread) {
    ResumeThread(thread);
}

bool WaitForThread(ThreadHandle thread) {
    if (!thread || GetThreadId(thread) == GetCurrentThreadId())
        return false;
    return WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0;
}

void CloseThread(ThreadHandle thread) {
    CloseHandle(thread);
}

} // namespace platform
