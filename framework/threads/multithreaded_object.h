#pragma once
// TMultithreadedObject: a base that gives an object one lock. The lock is
// recursive: its holder may take it again.

#include "framework/platform/sync.h"

class TMultithreadedObject {
public:
    TMultithreadedObject() { platform::InitCriticalSection(&lock_); }
    ~TMultithreadedObject() { platform::DeleteCriticalSection(&lock_); }

    TMultithreadedObject(const TMultithreadedObject&) = delete;
    TMultithreadedObject& operator=(const TMultithreadedObject&) = delete;

    void Lock() { platform::EnterCriticalSection(&lock_); }
    void Unlock() { platform::LeaveCriticalSection(&lock_); }

private:
    platform::CriticalSection lock_;
};
