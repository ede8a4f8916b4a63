#include "framework/memory/thread_cache.h"

#include "framework/memory/heap.h"
#include "framework/platform/thread_id.h"
#include "framework/platform/virtual_memory.h"

namespace {

uint32_t CachingStarted;
uint32_t FlushRequests;
uint32_t CachesMade;

NH_Heap* const kCachedHeap[kCachedHeaps] = {&DefaultHeap, &StringHeap};

// The thread that started caching: the start-up thread.
uint32_t StartupThread;

// The start-up thread is bound to DefaultHeap itself, every other thread to
// the next of the further arenas in turn.
NH_Heap* ArenaForCallingThread() {
    if (platform::CurrentThreadKey() == platform::AtomicLoad(&StartupThread))
        return &DefaultHeap;
    return &DefaultHeapArenas[platform::AtomicAdd(&CachesMade, 1u) % kDefaultHeapArenas];
}

// The caches' own memory: carved from reservations of the platform's (not
// the heaps', whose exhaustion they must not share), and kept for the next
// thread when a thread ends, so that threads that come and go reuse the
// same few caches.
struct CacheStore {
    NH_Lock lock;
    ThreadCache* spare; // ended threads' caches, linked through their first word
    uintptr_t cursor;
    uintptr_t commitEnd;
    uintptr_t reservationEnd;
};

CacheStore Store;

ThreadCache*& SpareLink(ThreadCache* cache) {
    return *reinterpret_cast<ThreadCache**>(cache);
}

bool CarveRoom() {
    const uint32_t need = sizeof(ThreadCache);
    if (Store.cursor + need <= Store.commitEnd)
        return true;
    const platform::MemoryGeometry geometry = platform::QueryMemoryGeometry();
    if (Store.cursor + need > Store.reservationEnd) {
        void* base = platform::ReserveAddressSpace(geometry.granularity, false);
        if (!base)
            return false;
        Store.cursor = Store.commitEnd = reinterpret_cast<uintptr_t>(base);
        Store.reservationEnd = Store.cursor + geometry.granularity;
    }
    if (!platform::CommitAddressSpace(reinterpret_cast<void*>(Store.commitEnd), geometry.pageSize,
                                      false))
        return false;
    Store.commitEnd += geometry.pageSize;
    return true;
}

// An empty cache, or null when the platform has no memory for one.
ThreadCache* TakeEmptyCache() {
    NH_LockGuard guard(Store.lock);
    ThreadCache* cache = Store.spare;
    if (cache) {
        Store.spare = SpareLink(cache);
    } else {
        if (!CarveRoom())
            return nullptr;
        cache = reinterpret_cast<ThreadCache*>(Store.cursor);
        Store.cursor += sizeof(ThreadCache);
    }
    *cache = ThreadCache{};
    for (uint32_t h = 0; h < kCachedHeaps; ++h) {
        HeapCache& part = cache->heaps[h];
        for (uint32_t c = 0; c < kSizeClassCount; ++c)
            part.bins[c].limit = static_cast<uint16_t>(BinLimit(c));
        part.arena = kCachedHeap[h];
    }
    cache->heaps[0].arena = ArenaForCallingThread();
    return cache;
}

void KeepSpareCache(ThreadCache* cache) {
    NH_LockGuard guard(Store.lock);
    SpareLink(cache) = Store.spare;
    Store.spare = cache;
}

void RemoveLarge(LargeCache& large, uint32_t at, uint32_t count) {
    for (uint32_t i = at; i + count < large.count; ++i) {
        large.blocks[i] = large.blocks[i + count];
        large.sizes[i] = large.sizes[i + count];
    }
    large.count -= count;
}

// The oldest blocks go back until the cache is half full, in bytes and in
// blocks.
void SpillLarge(LargeCache& large) {
    uint32_t spilled = 0;
    while (spilled < large.count &&
           (large.count - spilled > LargeCache::kBlocks / 2 || large.bytes > kLargeCacheBytes / 2))
        large.bytes -= large.sizes[spilled++];
    NH_Heap::ReturnLargeBlocks(large.blocks, spilled);
    RemoveLarge(large, 0, spilled);
}

bool ReturnHeldSlots(ThreadCache* cache) {
    bool held = false;
    for (uint32_t h = 0; h < kCachedHeaps; ++h) {
        HeapCache& part = cache->heaps[h];
        if (part.large.count) {
            NH_Heap::ReturnLargeBlocks(part.large.blocks, part.large.count);
            part.large.count = 0;
            part.large.bytes = 0;
            held = true;
        }
        for (uint32_t c = 0; c < kSizeClassCount; ++c) {
            SlotBin& bin = part.bins[c];
            if (!bin.count)
                continue;
            FreeSlot* first = bin.head;
            const uint32_t count = bin.count;
            bin.head = nullptr;
            bin.count = 0;
            NH_Heap::ReturnSlots(first, count);
            held = true;
        }
    }
    return held;
}

// The ending thread's blocks go back to their heaps and its cache to the
// store; what the thread frees after this (later destructors of its own)
// takes the locked path.
void AtThreadEnd(void* value) {
    if (reinterpret_cast<uintptr_t>(value) <= kLastMarker)
        return;
    auto* cache = static_cast<ThreadCache*>(value);
    platform::SetFastThreadValue(reinterpret_cast<void*>(kCacheRetired));
    ReturnHeldSlots(cache);
    KeepSpareCache(cache);
}

} // namespace

// While the cache is being made the thread reads as retired, so that
// allocations made on the way (the platform's own) take the locked path.
HeapCache* StartThreadCache(uint32_t offset) {
    if (!platform::AtomicLoad(&CachingStarted))
        return nullptr;
    platform::SetFastThreadValue(reinterpret_cast<void*>(kCacheRetired));
    ThreadCache* cache = TakeEmptyCache();
    if (!cache)
        return nullptr;
    cache->flushesSeen = platform::AtomicLoad(&FlushRequests);
    platform::SetFastThreadValue(cache);
    return PartAt(cache, offset);
}

// The newest block that fits is taken, for its pages are the likeliest to
// be in the processor's caches.
void* TakeCachedLarge(HeapCache& cache, uint32_t size) {
    LargeCache& large = cache.large;
    const uint32_t need = LargeBlockNeed(size);
    if (need == 0)
        return nullptr;
    for (uint32_t i = large.count; i-- > 0;) {
        if (large.sizes[i] < need || large.sizes[i] - need > need / 4)
            continue;
        LargeBlockHeader* header = large.blocks[i];
        large.bytes -= large.sizes[i];
        RemoveLarge(large, i, 1);
        header->flags = kLargeBlockFlag;
        header->requested = size;
        return header + 1;
    }
    return nullptr;
}

// The last allocated block of a region goes straight back, so that a cache
// does not keep a region that has otherwise emptied; the count is read
// without the heap's lock, as a hint.
bool PutCachedLarge(HeapCache& cache, LargeBlockHeader* header) {
    const LargeBlock* block = LargeBlockOf(header);
    const uint32_t size = BlockBytes(block);
    if (size > kLargestCachedBlock || platform::AtomicLoad(&block->region->allocatedCount) <= 1)
        return false;
    LargeCache& large = cache.large;
    header->flags |= kCachedLargeFlag;
    large.blocks[large.count] = header;
    large.sizes[large.count++] = size;
    large.bytes += size;
    if (large.count == LargeCache::kBlocks || large.bytes > kLargeCacheBytes) {
        SpillLarge(large);
        AnswerCacheFlushRequest();
    }
    return true;
}

// A flush request made before this counts as answered.
bool ReturnThreadCache() {
    ThreadCache* cache = CallingThreadCache();
    if (!cache)
        return false;
    cache->flushesSeen = platform::AtomicLoad(&FlushRequests);
    return ReturnHeldSlots(cache);
}

void RequestCacheFlush() {
    platform::AtomicAdd(&FlushRequests, 1u);
}

void AnswerCacheFlushRequest() {
    ThreadCache* cache = CallingThreadCache();
    if (!cache)
        return;
    const uint32_t requests = platform::AtomicLoad(&FlushRequests);
    if (cache->flushesSeen == requests)
        return;
    cache->flushesSeen = requests;
    ReturnHeldSlots(cache);
}

void StartThreadCaching() {
    if (!platform::ClaimFastThreadSlot(AtThreadEnd))
        return;
    for (uint32_t h = 0; h < kCachedHeaps; ++h)
        kCachedHeap[h]->UseThreadCache(CacheOffsetOf(h));
    for (NH_Heap& arena : DefaultHeapArenas)
        arena.ServeAsArenaOf(DefaultHeap);
    platform::AtomicStore(&StartupThread, platform::CurrentThreadKey());
    platform::AtomicStore(&CachingStarted, 1u);
}
