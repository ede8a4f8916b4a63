#pragma once
// Synchronisation objects: manual-reset events, counting semaphores and
// recursive critical sections. A null event or semaphore handle is accepted
// everywhere; the operation then fails.

#include <cstdint>

namespace platform {

using EventHandle = void*;
using SemaphoreHandle = void*;

// An unnamed manual-reset event in the given state, or null.
EventHandle CreateManualResetEvent(bool signalled);
bool SignalEvent(EventHandle event);
bool UnsignalEvent(EventHandle event);
// Waits without a time limit until the event is signalled.
bool WaitForEvent(EventHandle event);
void CloseEvent(EventHandle event);

// An unnamed semaphore with `initial` of `maximum` units free, or null.
SemaphoreHandle CreateCountingSemaphore(int32_t initial, int32_t maximum);
// Waits without a time limit for a free unit and takes it.
bool AcquireSemaphore(SemaphoreHandle semaphore);
// Gives one unit back; fails when every unit is already free.
bool ReleaseSemaphoreUnit(SemaphoreHandle semaphore);
void CloseSemaphore(SemaphoreHandle semaphore);

// A lock that its owner may enter again; storage for the platform's own.
struct CriticalSection {
    alignas(4) unsigned char storage[24];
};

void InitCriticalSection(CriticalSection* section);
void DeleteCriticalSection(CriticalSection* section);
void EnterCriticalSection(CriticalSection* section);
void LeaveCriticalSection(CriticalSection* section);

} // namespace platform
