/*
 * Wraps a manual-reset event and a two-unit semaphore in thin platform calls. The records have no
 * constructor or destructor, so the owner must call Create before any other operation and Close at
 * the end.
 */
#include "framework/threads/kernel_objects.h"

void TKernelEvent::Create(bool initialState) {
    handle = platform::CreateManualResetEvent(initialState);
    state = initialState ? 1 : 0;
}

void TKernelEvent::Set() {
    state = 1;
    platform::SignalEvent(handle);
}

void TKernelEvent::Reset() {
    state = 0;
    platform::UnsignalEvent(handle);
}

void TKernelEvent::Wait() {
    platform::WaitForEvent(handle);
}

void TKernelEvent::Close() {
    platform::CloseEvent(handle);
    handle = nullptr;
}

namespace {
constexpr int32_t kSemaphoreUnits = 2;
}

void TKernelSemaphore::Create() {
    maximum = kSemaphoreUnits;
    // The initial count equals the maximum: two Acquire calls pass at once, a third waits for a
    // Release.
    handle = platform::CreateCountingSemaphore(kSemaphoreUnits, kSemaphoreUnits);
}

void TKernelSemaphore::Acquire() {
    platform::AcquireSemaphore(handle);
}

void TKernelSemaphore::Release() {
    platform::ReleaseSemaphoreUnit(handle);
}

void TKernelSemaphore::Close() {
    platform::CloseSemaphore(handle);
    handle = nullptr;
}

static_assert(sizeof(TKernelEvent) == 8, "handle and state byte");
static_assert(sizeof(TKernelSemaphore) == 8, "handle and maximum");
