/*
 * Builds events, semaphores and critical sections on the Windows objects of the same kind. Events
 * and semaphores are kernel handles, and a null one makes the underlying call fail. A critical
 * section lives in the caller's storage instead: it must be initialised before use and stay at its
 * address until it is deleted.
 */
#include "framework/platform/sync.h"

#include <windows.h>

namespace platform {

// Storage of 24 bytes fits the 32-bit CRITICAL_SECTION; a target where the size differs stops at
// compile time.
static_assert(sizeof(CRITICAL_SECTION) == sizeof(CriticalSection::storage),
              "the storage holds exactly one critical section");

EventHandle CreateManualResetEvent(bool signalled) {
    // The TRUE asks for manual reset: a signalled event stays so, and lets every waiter through,
    // until UnsignalEvent.
    return CreateEventA(nullptr, TRUE, signalled ? TRUE : FALSE, nullptr);
}

bool SignalEvent(EventHandle event) {
    return SetEvent(event) != 0;
}

bool UnsignalEvent(EventHandle event) {
    return ResetEvent(event) != 0;
}

bool WaitForEvent(EventHandle event) {
    // A failed wait, as on a null handle, returns WAIT_FAILED at once and so gives false.
    return WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
}

void CloseEvent(EventHandle event) {
    if (event)
        CloseHandle(event);
}

SemaphoreHandle CreateCountingSemaphore(int32_t initial, int32_t maximum) {
    return CreateSemaphoreA(nullptr, initial, maximum, nullptr);
}

bool AcquireSemaphore(SemaphoreHandle semaphore) {
    return WaitForSingleObject(semaphore, INFINITE) == WAIT_OBJECT_0;
}

bool ReleaseSemaphoreUnit(SemaphoreHandle semaphore) {
    // A release that would pass the maximum leaves the count unchanged and fails.
    return ReleaseSemaphore(semaphore, 1, nullptr) != 0;
}

void CloseSemaphore(SemaphoreHandle semaphore) {
    if (semaphore)
        CloseHandle(semaphore);
}

static CRITICAL_SECTION* Native(CriticalSection* section) {
    return reinterpret_cast<CRITICAL_SECTION*>(section->storage);
}

void InitCriticalSection(CriticalSection* section) {
    InitializeCriticalSection(Native(section));
}

void DeleteCriticalSection(CriticalSection* section) {
    ::DeleteCriticalSection(Native(section));
}

void EnterCriticalSection(CriticalSection* section) {
    ::EnterCriticalSection(Native(section));
}

void LeaveCriticalSection(CriticalSection* section) {
    ::LeaveCriticalSection(Native(section));
}

} // namespace platform
