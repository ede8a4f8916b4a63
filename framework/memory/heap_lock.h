#pragma once
// NH_Lock: a recursive spin lock that yields its time slice while it waits.
// All-zero is a free lock, so locks in static storage work before any
// constructor has run; there is no fairness and no time-out.
//
// Taking a free lock is one atomic exchange; re-entry and release need none,
// since only the holder writes the owner and the count, and the release
// stores (the owner cleared first, then the lock word) keep every write made
// under the lock before them.

#include "framework/platform/atomic.h"
#include "framework/platform/thread_id.h"

#include <cstdint>

struct NH_Lock {
    uint32_t word;  // 0 free, 1 held
    uint32_t owner; // thread key of the holder (CurrentThreadKey), 0 when free
    uint32_t count; // recursion depth of the holder

    void Acquire() {
        const uint32_t self = platform::CurrentThreadKey();
        // Only this thread ever stores its own key, and it clears it before
        // it lets the lock go: the key tells re-entry without a locked step.
        if (platform::AtomicLoad(&owner) != self) {
            if (platform::AtomicExchange(&word, 1) != 0)
                WaitAndTake();
            platform::AtomicStore(&owner, self);
        }
        ++count;
    }

    void Release() {
        if (--count != 0)
            return;
        platform::AtomicStore(&owner, 0);
        platform::AtomicStore(&word, 0);
    }

private:
    // The contended path: until the exchange finds the lock free.
    void WaitAndTake();
};

// Guards the process-wide heap state: the current-heap slot, the size-class
// tables and lazy start, OwnershipMap and the installation of the allocation
// routing. Taken after a heap's own lock; no heap work is done under it.
extern NH_Lock GlobalHeapLock;

// Holds a lock for a scope, also when an exception leaves it.
class NH_LockGuard {
public:
    explicit NH_LockGuard(NH_Lock& lock) : lock_(lock) { lock_.Acquire(); }
    ~NH_LockGuard() { lock_.Release(); }
    NH_LockGuard(const NH_LockGuard&) = delete;
    NH_LockGuard& operator=(const NH_LockGuard&) = delete;

private:
    NH_Lock& lock_;
};
