#pragma once
// A small process-wide lock for short critical sections. A thread that finds
// it held gives up its time slice until the holder leaves. Not recursive.

#include <atomic>

class YieldingLock {
public:
    YieldingLock() { held_.store(false, std::memory_order_relaxed); }
    YieldingLock(const YieldingLock&) = delete;
    YieldingLock& operator=(const YieldingLock&) = delete;

    void Enter();
    void Leave() { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

// Holds a lock for the lifetime of a scope.
class LockedScope {
public:
    explicit LockedScope(YieldingLock& lock) : lock_(lock) { lock_.Enter(); }
    ~LockedScope() { lock_.Leave(); }
    LockedScope(const LockedScope&) = delete;
    LockedScope& operator=(const LockedScope&) = delete;

private:
    YieldingLock& lock_;
};
