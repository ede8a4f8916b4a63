#include "framework/memory/heap.h"

#include "framework/memory/aligned_block.h"
#include "framework/memory/heap_bytes.h"
#include "framework/memory/heap_list.h"

namespace {

constexpr uint32_t kSlotHeaderSize = sizeof(SlotHeader);
constexpr uint32_t kLargestSmallRequest = kLargestSlot - kSlotHeaderSize;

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
    largeFree_ = nullptr;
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

void* NH_Heap::Allocate(uint32_t size) {
    if (!platform::AtomicLoad(&initialised_))
        StartLazily();
    if (size > kLargestSmallRequest)
        return AllocateLarge(size);
    Lock();
    void* block = TakeSlot(SizeClassMap[size + kSlotHeaderSize], size);
    if (!block)
        return nullptr;
    Unlock();
    if (flags_ & HeapZeroFill)
        ZeroBytes(block, size);
    return block;
}

// Returns the block, or null when the heap gave up, its lock then released.
void* NH_Heap::TakeSlot(uint32_t sizeClass, uint32_t size) {
    FreeSlot* slot;
    for (;;) {
        if ((slot = freeSlots_[sizeClass])) {
            PopFront(freeSlots_[sizeClass]);
            break;
        }
        if ((slot = CarveSlot(sizeClass)))
            break;
        if (!OutOfMemory())
            return nullptr;
    }
    slot->header.size = static_cast<uint16_t>(size);
    slot->header.sizeClass = static_cast<uint8_t>(sizeClass);
    slot->header.flags = 0;
    ++ChunkOf(slot)->liveCount;
    return BlockOfSlot(slot);
}

// A new slot at the current chunk's cursor; null when the platform refused
// address space.
FreeSlot* NH_Heap::CarveSlot(uint32_t sizeClass) {
    const bool uncached = flags_ & HeapUncached;
    ChunkHeader* chunk = chunks_ ? chunks_ : MakeChunk();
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
            chunk = MakeChunk();
        }
    }
    if (!chunk)
        return nullptr;
    auto* slot = reinterpret_cast<FreeSlot*>(chunk->Cursor());
    chunk->remaining -= need;
    return slot;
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

void FreeBlock(void* block) {
    if (!block)
        return;
    if (IsAlignedBlock(block))
        block = AlignedBlockBase(block);
    if (BlockFlags(block) & kLargeBlockFlag) {
        // A free block's links overwrite the owning heap.
        LargeBlockHeader* header = LargeHeaderOf(block);
        if (!IsFreeBlock(LargeBlockOf(header)))
            header->heap->ReleaseLarge(header);
        return;
    }
    FreeSlot* slot = SlotOf(block);
    // Slots are carved only by NH_Heap.
    static_cast<NH_Heap*>(ChunkOf(slot)->heap)->ReleaseSlot(slot);
}

// A slot that is already free is left alone: a second free of the same block
// changes nothing.
void NH_Heap::ReleaseSlot(FreeSlot* slot) {
    if (neverFree_)
        return;
    Lock();
    if (!(slot->header.flags & kFreeSlotFlag)) {
        ChunkHeader* chunk = ChunkOf(slot);
        PushFreeSlot(slot);
        slot->header.flags |= kFreeSlotFlag;
        if (--chunk->liveCount == 0 && chunk != chunks_) {
            ScrubChunk(chunk);
            ReleaseChunk(chunk);
        }
    }
    Unlock();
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
        return header->heap->ResizeLarge(header, size);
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
    allocatedLarge_ = nullptr;
    largeFree_ = nullptr;
    for (FreeSlot*& head : freeSlots_)
        head = nullptr;
    NH_AHeap::ReleaseAll();
    Unlock();
}
