#pragma once
// Atomic access to words shared between threads. Both toolchains are GCC,
// whose builtins compile inline to the lock-prefixed instructions that the
// system's interlocked calls use.

#include <cstdint>

namespace platform {

// The value's type follows the word's, so that literals convert to it.
template <typename T> struct AtomicValue { using type = T; };

// Stores `value` and returns the previous value, as one atomic step with a
// full barrier.
template <typename T> inline T AtomicExchange(T* word, typename AtomicValue<T>::type value) {
    return __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
}

// Adds `value` and returns the new value, as one atomic step with a full
// barrier.
template <typename T> inline T AtomicAdd(T* word, typename AtomicValue<T>::type value) {
    return __atomic_add_fetch(word, value, __ATOMIC_SEQ_CST);
}

// A read that may race with writers on other threads.
template <typename T> inline T AtomicLoad(const T* word) {
    return __atomic_load_n(word, __ATOMIC_ACQUIRE);
}

// A write that may race with readers on other threads.
template <typename T> inline void AtomicStore(T* word, typename AtomicValue<T>::type value) {
    __atomic_store_n(word, value, __ATOMIC_RELEASE);
}

// Tells the processor that the caller is waiting in a loop of reads, which
// spares the other hardware thread of its core and the memory system.
inline void SpinPause() {
    __builtin_ia32_pause();
}

// Stores `value` when the word holds `expected`, as one atomic step with a
// full barrier; returns what the word held before.
template <typename T>
inline T AtomicCompareExchange(T* word, typename AtomicValue<T>::type expected,
                               typename AtomicValue<T>::type value) {
    __atomic_compare_exchange_n(word, &expected, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

} // namespace platform
