#include "framework/memory/heap.h"

#include "framework/memory/aligned_block.h"
#include "framework/memory/heap_bytes.h"
#include "framework/memory/heap_list.h"
#include "framework/memory/thread_cache.h"

namespace {

constexpr uint32_t kSlotHeaderSize = sizeof(SlotHeader);
constexpr uint32_t kLargestSmallRequest = kLargestSlot - kSlotHeaderSize;

// A slot leaves its bin as an allocated block of `size` bytes; null when the
// bin is empty.
inline void* TakeCached(HeapCache& cache, uint32_t sizeClass, uint32_t size) {
    SlotBin& bin = cache.bins[sizeClass];
    FreeSlot* slot = bin.head;
    if (!slot)
        return nullptr;
    bin.head = slot->next;
    --bin.count;
    slot->header.size = static_cast<uint16_t>(size);
    slot->header.flags = 0;
    return BlockOfSlot(slot);
}

// Half of a bin goes back to its heap: the slots the thread freed longest ago.
void SpillBin(HeapCache& cache, uint32_t sizeClass) {
    SlotBin& bin = cache.bins[sizeClass];
    const uint32_t keep = bin.count / 2;
    FreeSlot* last = bin.head;
    for (uint32_t i = 1; i < keep; ++i)
        last = last->next;
    FreeSlot* rest = keep ? last->next : bin.head;
    if (keep)
        last->next = nullptr;
    else
        bin.head = nullptr;
    const uint32_t returned = bin.count - keep;
    bin.count = static_cast<uint16_t>(keep);
    NH_Heap::ReturnSlots(rest, returned);
    AnswerCacheFlushRequest();
}

inline void PushCached(SlotBin& bin, FreeSlot* slot) {
    slot->header.flags = kFreeSlotFlag;
    slot->next = bin.head;
    bin.head = slot;
    ++bin.count;
}

// A freed slot joins the calling thread's bin; a bin past its limit gives
// half back.
inline void PutCached(HeapCache& cache, FreeSlot* slot) {
    if (slot->header.flags & kFreeSlotFlag)
        return;
    const uint32_t sizeClass = slot->header.sizeClass;
    SlotBin& bin = cache.bins[sizeClass];
    PushCached(bin, slot);
    if (bin.count > bin.limit)
        SpillBin(cache, sizeClass);
}

} // namespace

NH_Heap::NH_Heap() : NH_Heap(HeapLocked) {}

NH_Heap::NH_Heap(uint32_t flags) {
    KeepHeapStorage(this);
    if (Initialise(flags | HeapGeneralMark, false))
        BuildLists();
}

NH_Heap::~NH_Heap() {
    if (!(flags_ & HeapStatic))
        NH_Heap::ReleaseAll();
}

void NH_Heap::BuildLists() {
    BuildSizeClasses();
    for (FreeSlot*& head : freeSlots_)
        head = nullptr;
    allocatedLarge_ = nullptr;
    regions_ = nullptr;
    ClearFreeBlocks();
    cacheOffset_ = 0;
    owner_ = this;
    spareChunks_ = nullptr;
    spareChunkCount_ = 0;
    emptyRegions_ = 0;
}

void NH_Heap::ServeAsArenaOf(NH_Heap& owner) {
    owner_ = &owner;
    cacheOffset_ = owner.cacheOffset_;
    flags_ = owner.flags_;
    neverFree_ = owner.neverFree_;
}

// A heap used before its constructor ran starts here. The lists come before
// the initialised word, which other threads read without a lock.
void NH_Heap::StartLazily() {
    NH_LockGuard guard(GlobalHeapLock);
    if (initialised_)
        return;
    BuildLists();
    Initialise(HeapGeneralMark, true);
}

// With HeapZeroFill the requested bytes read as zeros.
void* NH_Heap::Handed(void* block, uint32_t size) const {
    if (flags_ & HeapZeroFill)
        ZeroBytes(block, size);
    return block;
}

// The common case first, in a function of its own so that it stays short: a
// small block from a bin of the thread's existing cache. A heap with a thread
// cache has been built, so the cached paths need no lazy start.
void* NH_Heap::Allocate(uint32_t size) {
    if (size <= kLargestSmallRequest) {
        if (HeapCache* cache = ExistingThreadCacheAt(cacheOffset_)) {
            if (void* block = TakeCached(*cache, SizeClassMap[size + kSlotHeaderSize], size))
                return Handed(block, size);
        }
    }
    return AllocateOtherwise(size);
}

__attribute__((noinline)) void* NH_Heap::AllocateOtherwise(uint32_t size) {
    if (HeapCache* cache = ThreadCacheAt(cacheOffset_))
        return AllocateCached(*cache, size);
    if (!platform::AtomicLoad(&initialised_))
        StartLazily();
    return AllocateLocked(size);
}

// A miss of the cache goes to the arena the cache is bound to, and when that
// gives up, to the owner's other arenas.
void* NH_Heap::AllocateCached(HeapCache& cache, uint32_t size) {
    void* block;
    if (size > kLargestSmallRequest) {
        if ((block = TakeCachedLarge(cache, size)))
            return Handed(block, size);
        if ((block = cache.arena->AllocateLarge(size)))
            return block;
        return cache.arena->AllocateFromOtherArenas(size);
    }
    const uint32_t sizeClass = SizeClassMap[size + kSlotHeaderSize];
    if ((block = TakeCached(cache, sizeClass, size)) ||
        (block = cache.arena->RefillCache(cache, sizeClass, size)))
        return Handed(block, size);
    return cache.arena->AllocateFromOtherArenas(size);
}

// Under the heap's lock, without a cache.
void* NH_Heap::AllocateLocked(uint32_t size) {
    if (size > kLargestSmallRequest)
        return AllocateLarge(size);
    Lock();
    void* block = TakeSlot(SizeClassMap[size + kSlotHeaderSize], size);
    if (!block)
        return nullptr;
    Unlock();
    return Handed(block, size);
}

void* NH_Heap::AllocateFromOtherArenas(uint32_t size) {
    if (owner_ != &DefaultHeap)
        return nullptr;
    if (this != &DefaultHeap) {
        if (void* block = DefaultHeap.AllocateLocked(size))
            return block;
    }
    for (NH_Heap& arena : DefaultHeapArenas) {
        if (&arena == this)
            continue;
        if (void* block = arena.AllocateLocked(size))
            return block;
    }
    return nullptr;
}

// Returns the block, or null when the heap gave up, its lock then released.
void* NH_Heap::TakeSlot(uint32_t sizeClass, uint32_t size) {
    FreeSlot* slot;
    while (!(slot = NextSlot(sizeClass))) {
        if (!OutOfMemory())
            return nullptr;
    }
    slot->header.size = static_cast<uint16_t>(size);
    slot->header.sizeClass = static_cast<uint8_t>(sizeClass);
    slot->header.flags = 0;
    ++ChunkOf(slot)->liveCount;
    return BlockOfSlot(slot);
}

// The first free slot of the class, or a new one; null when the platform
// refused address space.
FreeSlot* NH_Heap::NextSlot(uint32_t sizeClass) {
    if (FreeSlot* slot = freeSlots_[sizeClass]) {
        PopFront(freeSlots_[sizeClass]);
        return slot;
    }
    return CarveSlot(sizeClass);
}

void* NH_Heap::RefillCache(HeapCache& cache, uint32_t sizeClass, uint32_t size) {
    AnswerCacheFlushRequest();
    return RefillBin(cache, sizeClass, size);
}

// The first slot comes the way an uncached allocation's does, exhaustion
// procedure included, before the bin is touched: the new handler may use
// the cache itself. The rest of the batch is what the heap has at hand.
void* NH_Heap::RefillBin(HeapCache& cache, uint32_t sizeClass, uint32_t size) {
    Lock();
    void* block = TakeSlot(sizeClass, size);
    if (!block)
        return nullptr;
    SlotBin& bin = cache.bins[sizeClass];
    const uint32_t batch = bin.limit / 2;
    for (uint32_t i = 1; i < batch; ++i) {
        FreeSlot* slot = NextSlot(sizeClass);
        if (!slot)
            break;
        slot->header.sizeClass = static_cast<uint8_t>(sizeClass);
        ++ChunkOf(slot)->liveCount;
        PushCached(bin, slot);
    }
    Unlock();
    return block;
}

// Each run of slots of one arena under that arena's lock.
void NH_Heap::ReturnSlots(FreeSlot* first, uint32_t count) {
    while (count > 0) {
        NH_Heap* arena = ArenaOfSlot(first);
        arena->Lock();
        do {
            FreeSlot* slot = first;
            first = first->next;
            arena->GiveBackSlot(slot);
        } while (--count > 0 && ArenaOfSlot(first) == arena);
        arena->Unlock();
    }
}

// A new slot at the current chunk's cursor; null when the platform refused
// address space.
FreeSlot* NH_Heap::CarveSlot(uint32_t sizeClass) {
    const bool uncached = flags_ & HeapUncached;
    ChunkHeader* chunk = chunks_ ? chunks_ : NewChunk();
    const uint32_t need = SizeClassTable[sizeClass];
    while (chunk && need > chunk->remaining) {
        if (chunk->commitEnd < chunk->reservationEnd) {
            if (!CommitSpace(reinterpret_cast<void*>(chunk->commitEnd), PageSize(), uncached))
                return nullptr;
            chunk->commitEnd += PageSize();
            chunk->remaining += PageSize();
        } else if (chunk->liveCount == 0) {
            ScrubChunk(chunk);
            chunk->remaining = Granularity() - sizeof(ChunkHeader);
        } else {
            CutTail(chunk);
            chunk = NewChunk();
        }
    }
    if (!chunk)
        return nullptr;
    auto* slot = reinterpret_cast<FreeSlot*>(chunk->Cursor());
    chunk->remaining -= need;
    return slot;
}

// A chunk of this heap that holds blocks of its owner: a spare one, carved
// from its start again, or a new one.
ChunkHeader* NH_Heap::NewChunk() {
    if (ChunkHeader* chunk = spareChunks_) {
        spareChunks_ = chunk->next;
        --spareChunkCount_;
        chunk->remaining = static_cast<uint32_t>(chunk->commitEnd - chunk->FirstSlot());
        PushFront(chunks_, chunk);
        return chunk;
    }
    ChunkHeader* chunk = MakeChunk();
    if (chunk) {
        chunk->arena = this;
        chunk->heap = owner_;
    }
    return chunk;
}

// The rest of a full chunk becomes free slots of the largest classes that
// fit; less than the smallest slot is left as it is.
void NH_Heap::CutTail(ChunkHeader* chunk) {
    while (chunk->remaining >= kSmallestSlot) {
        const uint32_t room = chunk->remaining < kLargestSlot ? chunk->remaining : kLargestSlot;
        const uint32_t sizeClass = LargestClassWithin(room);
        auto* slot = reinterpret_cast<FreeSlot*>(chunk->Cursor());
        slot->header.size = static_cast<uint16_t>(SizeClassTable[sizeClass]);
        slot->header.sizeClass = static_cast<uint8_t>(sizeClass);
        slot->header.flags = kFreeSlotFlag;
        PushFreeSlot(slot);
        chunk->remaining -= SizeClassTable[sizeClass];
    }
}

// Takes every slot of an empty chunk off the free lists.
void NH_Heap::ScrubChunk(ChunkHeader* chunk) {
    const uintptr_t end = chunk->Cursor();
    for (uintptr_t at = chunk->FirstSlot(); at < end;) {
        auto* slot = reinterpret_cast<FreeSlot*>(at);
        at += SizeClassTable[slot->header.sizeClass];
        UnlinkFreeSlot(slot);
    }
}

void NH_Heap::PushFreeSlot(FreeSlot* slot) {
    PushFront(freeSlots_[slot->header.sizeClass], slot);
}

void NH_Heap::UnlinkFreeSlot(FreeSlot* slot) {
    Unlink(freeSlots_[slot->header.sizeClass], slot);
}

// The common case first, as for Allocate: a small block in use into a bin of
// the thread's existing cache that has room. One read of the flag byte (the
// slot header's flags) tells a slot in use from every other block.
void FreeBlock(void* block) {
    if (block && !(BlockFlags(block) & (kLargeBlockFlag | kAlignedBlockFlag | kFreeSlotFlag))) {
        FreeSlot* slot = SlotOf(block);
        const auto* heap = static_cast<const NH_Heap*>(ChunkOf(slot)->heap);
        HeapCache* cache = ExistingThreadCacheAt(heap->CacheOffset());
        if (cache && !heap->neverFree_) {
            SlotBin& bin = cache->bins[slot->header.sizeClass];
            if (bin.count < bin.limit) {
                PushCached(bin, slot);
                return;
            }
        }
    }
    NH_Heap::FreeOtherwise(block);
}

__attribute__((noinline)) void NH_Heap::FreeOtherwise(void* block) {
    if (!block)
        return;
    if (IsAlignedBlock(block))
        block = AlignedBlockBase(block);
    if (BlockFlags(block) & kLargeBlockFlag) {
        // A free block's links overwrite the owning heap.
        LargeBlockHeader* header = LargeHeaderOf(block);
        if (IsFreeBlock(LargeBlockOf(header)) || (header->flags & kCachedLargeFlag))
            return;
        NH_Heap* heap = header->heap;
        HeapCache* cache = heap->neverFree_ ? nullptr : ThreadCacheAt(heap->cacheOffset_);
        if (!cache || !PutCachedLarge(*cache, header))
            ArenaOfLarge(header)->ReleaseLarge(header);
        return;
    }
    FreeSlot* slot = SlotOf(block);
    // Slots are carved only by NH_Heap.
    auto* heap = static_cast<NH_Heap*>(ChunkOf(slot)->heap);
    if (heap->neverFree_)
        return;
    if (HeapCache* cache = ThreadCacheAt(heap->cacheOffset_))
        PutCached(*cache, slot);
    else
        ArenaOfSlot(slot)->ReleaseSlot(slot);
}

// A slot that is already free is left alone: a second free of the same block
// changes nothing.
void NH_Heap::ReleaseSlot(FreeSlot* slot) {
    Lock();
    if (!(slot->header.flags & kFreeSlotFlag)) {
        slot->header.flags |= kFreeSlotFlag;
        GiveBackSlot(slot);
    }
    Unlock();
}

// A slot marked free goes onto its class's list; its chunk leaves the heap's
// chunks when that was its last live slot and it is not the current one.
void NH_Heap::GiveBackSlot(FreeSlot* slot) {
    ChunkHeader* chunk = ChunkOf(slot);
    PushFreeSlot(slot);
    if (--chunk->liveCount == 0 && chunk != chunks_) {
        ScrubChunk(chunk);
        KeepOrReleaseChunk(chunk);
    }
}

// DefaultHeap, which serves every thread's allocations, sees its live set
// grow and shrink by many chunks at a time; releasing each chunk that
// empties and reserving and committing a new one page by page a moment later
// would cost system calls and page faults on every swing. So it and each of
// its arenas keep a bounded number of emptied chunks, committed as they are,
// for their next new chunks; any further one goes back to the platform at
// once, as every chunk of the other heaps does.
bool NH_Heap::KeepsEmptySpace() const {
    return owner_ == &DefaultHeap;
}

void NH_Heap::KeepOrReleaseChunk(ChunkHeader* chunk) {
    if (!KeepsEmptySpace() || spareChunkCount_ >= kSpareChunks) {
        ReleaseChunk(chunk);
        return;
    }
    Unlink(chunks_, chunk);
    chunk->next = spareChunks_;
    spareChunks_ = chunk;
    ++spareChunkCount_;
}

void NH_Heap::ReleaseSpareChunks() {
    while (ChunkHeader* chunk = spareChunks_) {
        spareChunks_ = chunk->next;
        ReleaseChunkSpace(chunk);
    }
    spareChunkCount_ = 0;
}

uint32_t BlockSize(const void* block) {
    if (IsAlignedBlock(block))
        return AlignedBlockSize(block);
    if (BlockFlags(block) & kLargeBlockFlag)
        return LargeHeaderOf(block)->requested;
    return SlotOf(block)->header.size;
}

void* NH_Heap::Reallocate(void* block, uint32_t size) {
    if (!block)
        return Allocate(size);
    if (IsAlignedBlock(block))
        return ReallocateAligned(*this, block, size);
    if (BlockFlags(block) & kLargeBlockFlag) {
        LargeBlockHeader* header = LargeHeaderOf(block);
        return ArenaOfLarge(header)->ResizeLarge(header, size);
    }
    return ReallocateSlot(block, size);
}

// A slot keeps its place while the new size fits its class; otherwise the
// data moves to a block of this heap.
void* NH_Heap::ReallocateSlot(void* block, uint32_t size) {
    FreeSlot* slot = SlotOf(block);
    const uint32_t old = slot->header.size;
    if (size <= SizeClassTable[slot->header.sizeClass] - kSlotHeaderSize) {
        const NH_AHeap* owner = ChunkOf(slot)->heap;
        if ((owner->Flags() & HeapZeroFill) && size > old)
            ZeroBytes(static_cast<uint8_t*>(block) + old, size - old);
        slot->header.size = static_cast<uint16_t>(size);
        return block;
    }
    void* moved = Allocate(size);
    if (!moved)
        return nullptr;
    CopyBytes(old, block, moved);
    if (flags_ & HeapZeroFill)
        ZeroBytes(static_cast<uint8_t*>(moved) + old, size - old);
    FreeBlock(block);
    return moved;
}

// A size beyond 32 bits is memory that cannot be found; a null block has
// size 0.
void* NH_Heap::GrowBy(void* block, uint32_t delta) {
    if (delta == 0)
        return block;
    const uint32_t size = block ? BlockSize(block) : 0;
    return Reallocate(block, size > UINT32_MAX - delta ? UINT32_MAX : size + delta);
}

void NH_Heap::ReleaseAll() {
    Lock();
    ReleaseRegions();
    ReleaseSpareChunks();
    allocatedLarge_ = nullptr;
    ClearFreeBlocks();
    for (FreeSlot*& head : freeSlots_)
        head = nullptr;
    NH_AHeap::ReleaseAll();
    Unlock();
}
