#pragma once
// Per-thread caches in front of DefaultHeap and StringHeap: for each size
// class a short list of free slots that the thread allocates from and frees
// to without any lock or locked instruction. A list that runs empty is filled
// from the heap, and one that grows past its limit gives half back, in one
// batch under the heap's lock.
//
// The design is that of a thread cache over shared heaps, not of per-thread
// heaps: a slot always belongs to the heap that carved it (its chunk's owning
// heap, and within DefaultHeap the arena its chunk names) and merely sits in
// whichever thread's cache freed it last. A thread that frees a block another
// thread allocated puts it in its own cache, and any cache gives it back to
// the carving arena under that arena's lock. So no thread ever writes to
// another thread's cache, no list is shared without a lock, and a
// cross-thread free is as cheap as a local one; the price is that blocks
// drift between threads, which the batches under the arenas' locks even out.
// (Per-page free lists with delayed remote frees would let a page's owner
// reuse its own blocks first, at the price of a locked instruction on every
// remote free and of slots that belong to a thread rather than a heap, which
// the chunk layout of the heaps has no room for.)
//
// One lock per heap would still make every thread's misses queue on it: a
// thread that grows or shrinks its live set misses its cache on nearly every
// operation. So DefaultHeap's part of each cache is bound to one of the
// heap's arenas (heap.h), in turn as caches are made, and threads that run at
// once refill from and carve in different arenas, as per-thread arenas do in
// the allocators built for threads. StringHeap, which serves the framework's
// own strings and objects, has no arenas.
//
// While a slot is in a cache its flag byte has the free bit, so that a second
// free of the block changes nothing, and its chunk counts it as live: the
// heap sees it allocated until the cache gives it back. Large blocks of up to
// 64 KiB are cached the same way, a few per thread, and a request takes one
// that fits it closely enough.
//
// A thread's cache holds at most about 100 KiB of slots and 512 KiB of large
// blocks per heap; it goes back to the heaps when the thread ends, and when
// memory runs out (the exhaustion procedure).

#include "framework/memory/chunk.h"
#include "framework/memory/region.h"
#include "framework/memory/size_class.h"
#include "framework/platform/thread_local.h"

#include <cstddef>
#include <cstdint>

class NH_Heap;

// The free slots of one class, linked through their next links.
struct SlotBin {
    FreeSlot* head;
    uint16_t count;
    uint16_t limit; // past this many slots half the bin goes back
};
static_assert(sizeof(SlotBin) == 8, "a bin is found by a scaled index");

// Large blocks the thread freed last, oldest first. A cached large block
// stays allocated in its region and on its heap's allocated list, with the
// cached bit in its flag byte.
struct LargeCache {
    static constexpr uint32_t kBlocks = 32;
    LargeBlockHeader* blocks[kBlocks];
    uint32_t sizes[kBlocks]; // block sizes
    uint32_t count;
    uint32_t bytes;
};

// What a thread holds of one heap.
struct HeapCache {
    SlotBin bins[kSizeClassCount];
    LargeCache large;
    NH_Heap* arena; // where the bins refill from and new large blocks come from
};

// The flag byte's bit for a large block that sits in a cache.
constexpr uint8_t kCachedLargeFlag = 0x2;
// Larger blocks always go straight back to their regions, and a cache keeps
// at most this many bytes of large blocks per heap.
constexpr uint32_t kLargestCachedBlock = 64 * 1024 + 1152;
constexpr uint32_t kLargeCacheBytes = 512 * 1024;

constexpr uint32_t kCachedHeaps = 2; // DefaultHeap, StringHeap

// Fast-slot values that are not caches.
constexpr uintptr_t kNoCacheYet = 0;
constexpr uintptr_t kCacheRetired = 1; // the thread has ended, or its cache is being made
constexpr uintptr_t kLastMarker = kCacheRetired;

// Whole cache lines, so that one thread's cache shares none with the next
// one in the store.
struct alignas(64) ThreadCache {
    uint32_t flushesSeen; // the flush requests this cache has answered
    HeapCache heaps[kCachedHeaps];
    NH_Heap* currentHeap; // the thread's current heap once it has asked (CurrentHeap)
};

// The calling thread's cache, or null when it has none (yet or any more).
inline ThreadCache* CallingThreadCache() {
    void* value = platform::FastThreadValue();
    return reinterpret_cast<uintptr_t>(value) > kLastMarker ? static_cast<ThreadCache*>(value)
                                                            : nullptr;
}

// Where a cached heap's part lies in a thread's cache: never 0, which marks
// a heap without one (NH_Heap::CacheOffset).
inline uint32_t CacheOffsetOf(uint32_t heapIndex) {
    return static_cast<uint32_t>(offsetof(ThreadCache, heaps) + heapIndex * sizeof(HeapCache));
}

inline HeapCache* PartAt(ThreadCache* cache, uint32_t offset) {
    return reinterpret_cast<HeapCache*>(reinterpret_cast<uint8_t*>(cache) + offset);
}

// The calling thread's part for the heap whose cache offset is given; null
// for a heap without one (offset 0) and for a thread without a cache (yet or
// any more).
inline HeapCache* ExistingThreadCacheAt(uint32_t offset) {
    ThreadCache* cache = CallingThreadCache();
    return cache && offset != 0 ? PartAt(cache, offset) : nullptr;
}

// The calling thread's part for the heap at `offset`, made now when the
// thread has no cache yet; null when caching has not started (early
// start-up), the platform has no slot for it, or the thread has ended.
HeapCache* StartThreadCache(uint32_t offset);

// As ExistingThreadCacheAt, but a thread that has had no cache yet gets one.
inline HeapCache* ThreadCacheAt(uint32_t offset) {
    if (offset == 0)
        return nullptr;
    void* value = platform::FastThreadValue();
    if (reinterpret_cast<uintptr_t>(value) > kLastMarker)
        return PartAt(static_cast<ThreadCache*>(value), offset);
    if (reinterpret_cast<uintptr_t>(value) == kNoCacheYet)
        return StartThreadCache(offset);
    return nullptr;
}

// The most slots a bin keeps: 2 KiB of slots per class, at least 4 and at
// most 64 slots. So one heap's part of a cache never holds more than
// 52 x 4 KiB, and mostly far less (about 100 KiB when every bin is full).
inline uint32_t BinLimit(uint32_t sizeClass) {
    constexpr uint32_t kBinBytes = 2048;
    const uint32_t limit = kBinBytes / SizeClassTable[sizeClass];
    return limit < 4 ? 4 : limit > 64 ? 64 : limit;
}

// A cached large block that holds `size` bytes without wasting more than a
// quarter of its need, as an allocated block; null when there is none.
void* TakeCachedLarge(HeapCache& cache, uint32_t size);
// Caches a large block of `heap` that is being freed; false when it goes
// straight back to its region instead (too large, or its region's last).
bool PutCachedLarge(HeapCache& cache, LargeBlockHeader* header);

// Gives everything the calling thread's cache holds back to the heaps; true
// when it held anything.
bool ReturnThreadCache();

// Asks every thread to give its cache back at its next batch (the exhaustion
// procedure asks when the platform refuses memory).
void RequestCacheFlush();

// Gives the calling thread's cache back when a flush was requested since it
// last looked; run on the caches' slow paths.
void AnswerCacheFlushRequest();

// Caching starts once the heaps are built; before that (and on a platform
// without the fast slot) every operation takes the heap's locked path.
void StartThreadCaching();
