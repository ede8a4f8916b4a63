#pragma once
// The framework heaps as their users see them. A heap named by the caller
// serves Allocate, Reallocate and GrowBy; FreeBlock and BlockSize work from a
// block alone, whichever heap carved it and whichever thread calls.
//
// NH_Heap serves requests of up to 1016 bytes from 52 size classes carved out
// of 64 KiB chunks, and larger ones from boundary-tagged regions. DefaultHeap
// and StringHeap have per-thread caches in front of them (thread_cache.h):
// most of their allocations and frees take no lock.
//
// DefaultHeap, which every thread allocates from, also has arenas: further
// NH_Heap objects with chunks, regions and a lock of their own, which carve
// blocks on DefaultHeap's behalf. The start-up thread's cache is bound to
// DefaultHeap itself and every other thread's to one of the arenas in turn;
// a cache refills from the heap it is bound to, so that threads that miss
// their caches at once take different locks, as a per-thread arena
// allocator's do, instead of queueing on one. A block still belongs to
// DefaultHeap (its chunk's or large header's heap), and its chunk or region
// names the arena that carved it, to which it always goes back, whichever
// thread frees it. No operation holds two arenas' locks at once.

#include "framework/memory/heap_base.h"
#include "framework/memory/region.h"
#include "framework/memory/size_class.h"

#include <cstdint>

struct HeapCache;

class NH_Heap : public NH_AHeap {
public:
    NH_Heap();
    // A heap with these flags (HeapGeneralMark is added).
    explicit NH_Heap(uint32_t flags);
    ~NH_Heap() override;

    void ReleaseAll() override;

    // A block with room for `size` bytes, or null.
    void* Allocate(uint32_t size);
    // The block resized, in place or moved; null when no room was found, the
    // block then being untouched. A null block is allocated.
    void* Reallocate(void* block, uint32_t size);
    // Reallocate to BlockSize + delta; delta 0 returns the block.
    void* GrowBy(void* block, uint32_t delta);

    // Batches between the heap and a thread cache (thread_cache.h), each under
    // the heap's lock. Fills an empty bin of the class and returns one more
    // slot as a block of `size` bytes; null when the heap gave up.
    void* RefillBin(struct HeapCache& cache, uint32_t sizeClass, uint32_t size);
    // Take back `count` cached slots linked through their next links, and
    // cached large blocks, each to the arena that carved it.
    static void ReturnSlots(FreeSlot* first, uint32_t count);
    static void ReturnLargeBlocks(LargeBlockHeader* const* headers, uint32_t count);

    // Makes the heap carve for `owner` (whose blocks its blocks then are),
    // sharing the owner's thread cache.
    void ServeAsArenaOf(NH_Heap& owner);

    // Where the heap's part lies in each thread's cache (thread_cache.h); 0
    // for a heap that threads do not cache.
    uint32_t CacheOffset() const { return cacheOffset_; }
    void UseThreadCache(uint32_t offset) { cacheOffset_ = offset; }

    // How many emptied chunks and regions the heap keeps for reuse, and the
    // committed bytes of the largest region kept so.
    static constexpr uint32_t kSpareChunks = 32;
    static constexpr uint32_t kKeptEmptyRegions = 16;
    static constexpr uint32_t kLargestKeptRegion = 2 * 1024 * 1024;
    uint32_t SpareChunks() const { return spareChunkCount_; }
    uint32_t EmptyRegions() const { return emptyRegions_; }

    // The heap's lists, for inspection.
    const FreeSlot* FreeSlots(uint32_t sizeClass) const { return freeSlots_[sizeClass]; }
    const LargeBlockHeader* AllocatedLargeBlocks() const { return allocatedLarge_; }
    const RegionHeader* NewestRegion() const { return regions_; }
    // The free large blocks of one size bin (region.h), and those of the
    // lowest bin that holds any.
    const LargeBlock* FreeLargeBlocks(uint32_t bin) const { return largeFree_[bin]; }
    const LargeBlock* FreeLargeBlocks() const;

private:
    friend void FreeBlock(void* block);

    void* AllocateOtherwise(uint32_t size);
    void* AllocateCached(HeapCache& cache, uint32_t size);
    void* AllocateLocked(uint32_t size);
    // For an arena that gave up: a block from the owner's other arenas (each
    // tried under its own lock, none held meanwhile); null when none had room.
    void* AllocateFromOtherArenas(uint32_t size);
    ChunkHeader* NewChunk();
    inline void* Handed(void* block, uint32_t size) const;
    static void FreeOtherwise(void* block);
    void StartLazily();
    void BuildLists();

    // Small blocks (the heap's lock held). TakeSlot is inline in Allocate:
    // a pop from the class's free list is the common case.
    inline void* TakeSlot(uint32_t sizeClass, uint32_t size);
    FreeSlot* NextSlot(uint32_t sizeClass);
    void* RefillCache(struct HeapCache& cache, uint32_t sizeClass, uint32_t size);
    void GiveBackSlot(FreeSlot* slot);
    FreeSlot* CarveSlot(uint32_t sizeClass);
    void CutTail(ChunkHeader* chunk);
    bool KeepsEmptySpace() const;
    void KeepOrReleaseChunk(ChunkHeader* chunk);
    void ReleaseSpareChunks();
    void ScrubChunk(ChunkHeader* chunk);
    void PushFreeSlot(FreeSlot* slot);
    void UnlinkFreeSlot(FreeSlot* slot);
    void ReleaseSlot(FreeSlot* slot);
    void* ReallocateSlot(void* block, uint32_t size);

    // Large blocks (the heap's lock held, but for the entry points).
    void* AllocateLarge(uint32_t size);
    void ReleaseLarge(LargeBlockHeader* header);
    void* ResizeLarge(LargeBlockHeader* header, uint32_t size);
    // `headroom`: address space a new region keeps beyond the block, for a
    // block that grows again.
    LargeBlockHeader* FindBlock(uint32_t blockData, uint32_t headroom = 0);
    LargeBlockHeader* CarveBlock(LargeBlock* block, uint32_t need);
    bool GrowSomeRegion(uint32_t need);
    void AddCommitted(RegionHeader* region, uint32_t amount);
    bool MakeRegion(uint32_t need, uint32_t headroom);
    bool KeepsEmptyRegion(const RegionHeader* region, uint32_t committed) const;
    void ReturnToRegion(LargeBlock* block);
    LargeBlockHeader* ResizeInPlaceOrMove(LargeBlockHeader* header, uint32_t blockData);
    void GrowInPlace(LargeBlock* block, uint32_t need);
    void CommitAtEnd(LargeBlock* block, uint32_t shortfall);
    void SplitTail(LargeBlock* block, uint32_t need);
    void PushFreeBlock(LargeBlock* block);
    void UnlinkFreeBlock(LargeBlock* block);
    LargeBlock* BestFitInBin(uint32_t bin, uint32_t need) const;
    LargeBlock* FirstOfBinAbove(uint32_t bin) const;
    void ClearFreeBlocks();
    void ReleaseRegions();

    LargeBlockHeader* allocatedLarge_;
    FreeSlot* freeSlots_[kSizeClassCount];
    RegionHeader* regions_;
    LargeBlock* largeFree_[kLargeBins];
    uint32_t largeBinsHeld_[kLargeBinWords]; // bit b: bin b is not empty
    uint32_t cacheOffset_;
    NH_Heap* owner_; // whose blocks this heap carves: itself, unless it is an arena
    // Emptied chunks kept for reuse, their pages committed (linked through
    // their next links), and how many regions have no allocated block.
    ChunkHeader* spareChunks_;
    uint32_t spareChunkCount_;
    uint32_t emptyRegions_;
};

// Every thread's current heap: the routed run-time allocations and slot
// sequences.
extern NH_Heap DefaultHeap;
// DefaultHeap's arenas besides itself.
constexpr uint32_t kDefaultHeapArenas = 7;
extern NH_Heap DefaultHeapArenas[kDefaultHeapArenas];
// String buffers and framework objects.
extern NH_Heap StringHeap;
// General heaps that serve nothing in this system: one built before
// DefaultHeap, two after the one-size heap.
extern NH_Heap UnusedGeneralHeap;
extern NH_Heap SpareGeneralHeap;
extern NH_Heap SecondSpareGeneralHeap;

// The heap whose lists and lock hold a small block's slot or a large block.
inline NH_Heap* ArenaOfSlot(const FreeSlot* slot) {
    return ChunkOf(slot)->arena;
}
inline NH_Heap* ArenaOfLarge(LargeBlockHeader* header) {
    return LargeBlockOf(header)->region->arena;
}

// The calling thread's current heap (DefaultHeap).
NH_Heap* CurrentHeap();

// Returns a block to the heap that carved it; null is ignored.
void FreeBlock(void* block);

// The size last requested for the block.
uint32_t BlockSize(const void* block);
