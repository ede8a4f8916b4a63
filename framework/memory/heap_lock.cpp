#include "framework/memory/heap_lock.h"

NH_Lock GlobalHeapLock;

namespace {

// A holder that runs on another processor leaves the lock within a short
// critical section: the waiter reads the word, pausing, for up to this many
// rounds, doubling its pause each round. Longer than that the holder is
// most likely not running, and the waiter gives its time slice away.
constexpr uint32_t kPauseRounds = 6;

bool Held(const uint32_t* word) {
    return platform::AtomicLoad(word) != 0;
}

} // namespace

// The word is only written once a read saw it free, so that waiters do not
// take the line from the holder and from each other while they wait.
void NH_Lock::WaitAndTake() {
    for (uint32_t round = 0;; ++round) {
        if (round < kPauseRounds) {
            for (uint32_t pause = 0; pause < (2u << round) && Held(&word); ++pause)
                platform::SpinPause();
        } else if (Held(&word)) {
            platform::YieldThread();
        }
        if (!Held(&word) && platform::AtomicExchange(&word, 1) == 0)
            return;
    }
}
