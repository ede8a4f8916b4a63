#include "framework/platform/thread_local.h"

#include <pthread.h>

namespace platform {

__thread void* CleanedThreadWords[kCleanedThreadSlots] __attribute__((tls_model("initial-exec")));

namespace {

// One key serves every cleaned slot: its value is set on a thread once any
// cleaned value is, and its destructor runs the hooks of the slots that are
// not null there.
pthread_key_t CleanedSlotsKey;
pthread_once_t CleanedSlotsKeyMade = PTHREAD_ONCE_INIT;
bool CleanedSlotsKeyValid;
ThreadEndHook CleanedSlotHooks[kCleanedThreadSlots];
uint32_t CleanedSlotsClaimed;
// Set on a thread once its hooks have run: a value stored after that is not
// given to the key again, so that its destructor does not come round.
__thread bool CleanedSlotsEnded __attribute__((tls_model("initial-exec")));

void AtCleanedThreadEnd(void*) {
    CleanedSlotsEnded = true;
    const uint32_t claimed = AtomicLoad(&CleanedSlotsClaimed);
    for (uint32_t slot = 0; slot < claimed && slot < kCleanedThreadSlots; ++slot) {
        void* value = CleanedThreadWords[slot];
        ThreadEndHook hook = AtomicLoad(&CleanedSlotHooks[slot]);
        if (value && hook)
            hook(value);
    }
}

void MakeCleanedSlotsKey() {
    CleanedSlotsKeyValid = pthread_key_create(&CleanedSlotsKey, AtCleanedThreadEnd) == 0;
}

} // namespace

uint32_t AllocateCleanedThreadSlot(ThreadEndHook atThreadEnd) {
    pthread_once(&CleanedSlotsKeyMade, MakeCleanedSlotsKey);
    if (!CleanedSlotsKeyValid)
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
    if (value && !CleanedSlotsEnded)
        pthread_setspecific(CleanedSlotsKey, CleanedThreadWords);
}

} // namespace platform
