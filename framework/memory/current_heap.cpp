#include "framework/memory/heap.h"
#include "framework/memory/thread_cache.h"
#include "framework/platform/thread_local.h"

namespace {

// The thread slot that holds each thread's current heap; allocated at the
// first request of any thread and never freed.
uint32_t CurrentHeapSlot = platform::kNoThreadSlot;

uint32_t CurrentHeapSlotIndex() {
    return platform::SharedThreadSlot(&CurrentHeapSlot);
}

// Without a slot (the platform refused one) every thread uses DefaultHeap.
NH_Heap* SlotHeap() {
    const uint32_t slot = CurrentHeapSlotIndex();
    if (slot == platform::kNoThreadSlot)
        return &DefaultHeap;
    if (void* heap = platform::GetThreadSlot(slot))
        return static_cast<NH_Heap*>(heap);
    platform::SetThreadSlot(slot, &DefaultHeap);
    return &DefaultHeap;
}

} // namespace

// A thread's value never changes once set, so its thread cache keeps a copy
// that one load reaches, where the slot takes a call into the platform.
NH_Heap* CurrentHeap() {
    ThreadCache* cache = CallingThreadCache();
    if (cache && cache->currentHeap)
        return cache->currentHeap;
    NH_Heap* heap = SlotHeap();
    if (cache)
        cache->currentHeap = heap;
    return heap;
}
