#include "framework/platform/thread_local.h"

#include <pthread.h>

namespace platform {

uint32_t AllocateThreadSlot() {
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0)
        return kNoThreadSlot;
    return static_cast<uint32_t>(key);
}

void FreeThreadSlot(uint32_t slot) {
    pthread_key_delete(static_cast<pthread_key_t>(slot));
}

void* GetThreadSlot(uint32_t slot) {
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

bool SetThreadSlot(uint32_t slot, void* value) {
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

__thread void* FastThreadWord __attribute__((tls_model("initial-exec")));

namespace {

pthread_key_t FastThreadKey;
ThreadEndHook FastThreadEndHook;
// Set on a thread once its end hook has run: a value stored after that is
// not given to the key again, so that its destructor does not come round.
__thread bool FastThreadEnded __attribute__((tls_model("initial-exec")));

void AtFastThreadEnd(void* value) {
    FastThreadEnded = true;
    FastThreadEndHook(value);
}

} // namespace

bool ClaimFastThreadSlot(ThreadEndHook atThreadEnd) {
    FastThreadEndHook = atThreadEnd;
    return pthread_key_create(&FastThreadKey, AtFastThreadEnd) == 0;
}

void SetFastThreadValue(void* value) {
    FastThreadWord = value;
    if (!FastThreadEnded)
        pthread_setspecific(FastThreadKey, value);
}

} // namespace platform
