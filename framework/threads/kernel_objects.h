#pragma once
// Plain records around unnamed kernel objects, created and closed by their
// owners. A failed creation leaves a null handle; every later operation on it
// then fails silently.

#include "framework/platform/sync.h"

#include <cstdint>

// A manual-reset event with a copy of the state its owner last gave it.
struct TKernelEvent {
    platform::EventHandle handle;
    uint8_t state; // 1 signalled, 0 not

    void Create(bool initialState);
    void Set();
    void Reset();
    void Wait();
    void Close();
};

// A counting semaphore of `maximum` units, all free after creation.
struct TKernelSemaphore {
    platform::SemaphoreHandle handle;
    int32_t maximum;

    void Create();
    void Acquire();
    void Release();
    void Close();
};
