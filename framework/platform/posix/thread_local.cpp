/*
 * Maps thread slots onto pthread keys: a thread reads null from a new slot until it stores its own
 * value, and with no destructor registered, stored values are not freed at thread end.
 */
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

} // namespace platform
