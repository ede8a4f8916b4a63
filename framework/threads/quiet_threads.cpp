#include "framework/threads/quiet_threads.h"

#include "framework/objects/slot_sequence.h"
#include "framework/platform/init_order.h"
#include "framework/platform/sync.h"
#include "framework/platform/thread_id.h"

#include <atomic>

namespace {

// The lock's life: made by the first thread that needs it while any other
// waits, and deleted at process exit, after which the list is gone as well
// and every check answers without it.
enum LockState : int { kLockAbsent, kLockMaking, kLockReady, kLockDeleted };

std::atomic<int> gLockState{kLockAbsent};
platform::CriticalSection gLock;
TSlotSequence* gQuietThreads = nullptr;

bool EnsureLock() {
    int state = gLockState.load(std::memory_order_acquire);
    if (state == kLockAbsent &&
        gLockState.compare_exchange_strong(state, kLockMaking, std::memory_order_acquire)) {
        platform::InitCriticalSection(&gLock);
        gLockState.store(kLockReady, std::memory_order_release);
        return true;
    }
    while ((state = gLockState.load(std::memory_order_acquire)) == kLockMaking)
        platform::YieldThread();
    return state == kLockReady;
}

// Holds the lock for a scope; without a lock (only at exit) holds nothing.
class ListLocked {
public:
    ListLocked() : held_(EnsureLock()) {
        if (held_)
            platform::EnterCriticalSection(&gLock);
    }
    ~ListLocked() {
        if (held_)
            platform::LeaveCriticalSection(&gLock);
    }

private:
    bool held_;
};

struct LockDeleter {
    ~LockDeleter() {
        if (gLockState.exchange(kLockDeleted) == kLockReady)
            platform::DeleteCriticalSection(&gLock);
    }
};

// Deleted after the runtime context's teardown has destroyed the list.
KV_INIT_STAGE(kv::init::OutOfMemoryHandlers) LockDeleter gLockDeleter;

} // namespace

void CreateQuietThreadList() {
    ListLocked locked;
    if (!gQuietThreads)
        gQuietThreads = new TSlotSequence(20, 20);
}

void DestroyQuietThreadList() {
    TSlotSequence* list;
    {
        ListLocked locked;
        list = gQuietThreads;
        gQuietThreads = nullptr;
    }
    if (list)
        list->Clear(true);
    delete list;
}

bool AddQuietThread(uint32_t thread) {
    ListLocked locked;
    if (!gQuietThreads)
        return false;
    gQuietThreads->Append(thread);
    return true;
}

void RemoveQuietThread(uint32_t thread) {
    ListLocked locked;
    if (!gQuietThreads)
        return;
    for (int32_t index = gQuietThreads->Count() - 1; index >= 0; --index)
        if (gQuietThreads->At(index) == thread)
            gQuietThreads->RemoveAt(index);
}

bool IsCallingThreadQuiet() {
    uint32_t self = platform::CurrentThreadId();
    ListLocked locked;
    if (!gQuietThreads)
        return false;
    for (int32_t index = 0; index < gQuietThreads->Count(); ++index)
        if (gQuietThreads->At(index) == self)
            return true;
    return false;
}
