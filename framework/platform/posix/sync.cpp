/*
 * Builds events and semaphores on one mutex-and-condition object, and critical sections on a
 * recursive mutex kept inside the caller's own storage. Event and semaphore calls come down to
 * Wait, which sleeps until a unit is free, and Change, which sets a new count under the same lock
 * and wakes the sleepers. A null handle gives false, and closing one does nothing. No thread may
 * still be waiting on an object when it is closed, since closing destroys the lock and condition.
 */
#include "framework/platform/sync.h"

#include <pthread.h>

#include <new>

namespace platform {
namespace {

// Events and semaphores are one kind of object: a count of free units that a
// wait takes one of. A manual-reset event has at most one unit, and waiting
// leaves it in place.
struct Waitable {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    // Guarded by lock. NewWaitable starts it between 0 and maximum, and Wait lowers it only when
    // it is above 0.
    int32_t free;
    int32_t maximum;
    bool waitTakesUnit;

    Waitable(int32_t initial, int32_t limit, bool takes)
        : free(initial), maximum(limit), waitTakesUnit(takes) {}
    ~Waitable() {
        pthread_cond_destroy(&changed);
        pthread_mutex_destroy(&lock);
    }
};

Waitable* NewWaitable(int32_t initial, int32_t maximum, bool waitTakesUnit) {
    if (maximum <= 0 || initial < 0 || initial > maximum)
        return nullptr;
    return new (std::nothrow) Waitable(initial, maximum, waitTakesUnit);
}

bool Wait(void* handle) {
    auto* object = static_cast<Waitable*>(handle);
    if (!object)
        return false;
    pthread_mutex_lock(&object->lock);
    // Tested again after each wake-up: the wait can return without cause, and another waiter may
    // have taken the unit first.
    while (object->free == 0)
        pthread_cond_wait(&object->changed, &object->lock);
    if (object->waitTakesUnit)
        --object->free;
    pthread_mutex_unlock(&object->lock);
    return true;
}

// Sets the count of free units to next(current) unless that exceeds the
// maximum, and wakes the waiters when a unit is free.
template <typename Next> bool Change(void* handle, Next next) {
    auto* object = static_cast<Waitable*>(handle);
    if (!object)
        return false;
    pthread_mutex_lock(&object->lock);
    int32_t free = next(object->free);
    bool done = free <= object->maximum;
    if (done) {
        object->free = free;
        // All waiters are woken, since a set event lets every one through. With one free semaphore
        // unit and three waiters, one takes it and two sleep again.
        if (free > 0)
            pthread_cond_broadcast(&object->changed);
    }
    pthread_mutex_unlock(&object->lock);
    return done;
}

void Close(void* handle) {
    delete static_cast<Waitable*>(handle);
}

pthread_mutex_t* Native(CriticalSection* section) {
    return reinterpret_cast<pthread_mutex_t*>(section->storage);
}

} // namespace

static_assert(sizeof(pthread_mutex_t) <= sizeof(CriticalSection::storage),
              "the storage holds one mutex");

EventHandle CreateManualResetEvent(bool signalled) {
    return NewWaitable(signalled ? 1 : 0, 1, false);
}

bool SignalEvent(EventHandle event) {
    // The count is set, not raised, so signalling an event twice leaves it at 1 and succeeds both
    // times.
    return Change(event, [](int32_t) { return 1; });
}

bool UnsignalEvent(EventHandle event) {
    return Change(event, [](int32_t) { return 0; });
}

bool WaitForEvent(EventHandle event) {
    return Wait(event);
}

void CloseEvent(EventHandle event) {
    Close(event);
}

SemaphoreHandle CreateCountingSemaphore(int32_t initial, int32_t maximum) {
    return NewWaitable(initial, maximum, true);
}

bool AcquireSemaphore(SemaphoreHandle semaphore) {
    return Wait(semaphore);
}

bool ReleaseSemaphoreUnit(SemaphoreHandle semaphore) {
    // With a maximum of 2 and 2 units free, the next count would be 3: Change refuses it, leaves 2
    // and returns false.
    return Change(semaphore, [](int32_t free) { return free + 1; });
}

void CloseSemaphore(SemaphoreHandle semaphore) {
    Close(semaphore);
}

void InitCriticalSection(CriticalSection* section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so a thread already inside may enter again; it must then leave once for each
    // entry before others get in.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(Native(section), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(CriticalSection* section) {
    pthread_mutex_destroy(Native(section));
}

void EnterCriticalSection(CriticalSection* section) {
    pthread_mutex_lock(Native(section));
}

void LeaveCriticalSection(CriticalSection* section) {
    pthread_mutex_unlock(Native(section));
}

} // namespace platform
