#include "framework/platform/thread_local.h"

#include <pthread.h>

namespace platform {

__thread void* FastThreadWord __attribute__((tls_model("initial-exec")));
__thread void* CleanedThreadWords[kCleanedThreadSlots] __attribute__((tls_model("initial-exec")));

namespace {

// One key serves the fast slot and every cleaned slot: its value is set on a
// thread once any of their values is, and its destructor runs the hooks of
// the slots that are not null there.
pthread_key_t ThreadEndKey;
pthread_once_t ThreadEndKeyMade = PTHREAD_ONCE_INIT;
bool ThreadEndKeyValid;
ThreadEndHook FastThreadEndHook;
ThreadEndHook CleanedSlotHooks[kCleanedThreadSlots];
uint32_t CleanedSlotsClaimed;
// Set on a thread once its hooks have run: a value stored after that is not
// given to the key again, so that its destructor does not come round.
__thread bool ThreadEnded __attribute__((tls_model("initial-exec")));

// The cleaned slots' hooks run first, so that what they free still goes to
// the thread's heap caches, which the fast slot's hook then gives back.
void AtThreadEnd(void*) {
    ThreadEnded = true;
    const uint32_t claimed = AtomicLoad(&CleanedSlotsClaimed);
    for (uint32_t slot = 0; slot < claimed && slot < kCleanedThreadSlots; ++slot) {
        void* value = CleanedThreadWords[slot];
        ThreadEndHook hook = AtomicLoad(&CleanedSlotHooks[slot]);
        if (value && hook)
            hook(value);
    }
    if (FastThreadWord && FastThreadEndHook)
        FastThreadEndHook(FastThreadWord);
}

void MakeThreadEndKey() {
    ThreadEndKeyValid = pthread_key_create(&ThreadEndKey, AtThreadEnd) == 0;
}

bool ThreadEndKeyReady() {
    pthread_once(&ThreadEndKeyMade, MakeThreadEndKey);
    return ThreadEndKeyValid;
}

// Arms the thread's end hooks once a value is stored.
void ArmThreadEnd(void* value) {
    if (value && !ThreadEnded)
        pthread_setspecific(ThreadEndKey, &ThreadEnded);
}

} // namespace

bool ClaimFastThreadSlot(ThreadEndHook atThreadEnd) {
    if (!ThreadEndKeyReady())
        return false;
    FastThreadEndHook = atThreadEnd;
    return true;
}

void SetFastThreadValue(void* value) {
    FastThreadWord = value;
    ArmThreadEnd(value);
}

uint32_t AllocateCleanedThreadSlot(ThreadEndHook atThreadEnd) {
    if (!ThreadEndKeyReady())
        return kNoThreadSlot;
    const uint32_t slot = AtomicAdd(&CleanedSlotsClaimed, 1u) - 1;
    if (slot >= kCleanedThreadSlots)
        return kNoThreadSlot;
    AtomicStore(&CleanedSlotHooks[slot], atThreadEnd);
    return slot;
}

void SetCleanedThreadValue(uint32_t slot, void* value) {
    if (slot >= kCleanedThreadSlots)
        return;
    CleanedThreadWords[slot] = value;
    ArmThreadEnd(value);
}

} // namespace platform
