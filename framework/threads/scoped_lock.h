#pragma once
// Holds an object's lock (its Lock and Unlock) for a scope.

template <typename Lockable> class TScopedLock {
public:
    explicit TScopedLock(Lockable& lockable) : lockable_(lockable) { lockable_.Lock(); }
    ~TScopedLock() { lockable_.Unlock(); }

    TScopedLock(const TScopedLock&) = delete;
    TScopedLock& operator=(const TScopedLock&) = delete;

private:
    Lockable& lockable_;
};
