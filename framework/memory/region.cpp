#include "framework/memory/heap.h"

#include "framework/memory/heap_bytes.h"
#include "framework/memory/heap_list.h"

namespace {

constexpr uint32_t kBlockAlignment = 32;
constexpr uint32_t kBlockOverhead = 64;
// What a move copies: the allocated-block header and the data, all of the
// block but the prefix in front of the header and the tag.
constexpr uint32_t kUncopied = sizeof(LargeBlock) - sizeof(LargeBlockHeader) + sizeof(uint32_t);
constexpr uint32_t kSmallestRegion = 1024 * 1024;
constexpr uint32_t kSmallRegionCommit = 64 * 1024; // kept when empty and newest
// Larger requests could not be rounded to a region in 32 bits; they are
// memory that cannot be found.
constexpr uint32_t kLargestLargeRequest = 0xFFE00000;
// A new region for a block that moved to grow keeps room for it to grow in
// place to this many times its size more, within a bound of address space.
constexpr uint32_t kHeadroomFactor = 3;
constexpr uint32_t kLargestHeadroom = 64 * 1024 * 1024;

// The allocated-block header and the data, rounded to 32; 0 when refused.
uint32_t BlockDataFor(uint32_t size) {
    if (size > kLargestLargeRequest)
        return 0;
    return RoundUp(size + sizeof(LargeBlockHeader), kBlockAlignment);
}

// The whole block for that: the prefix in front of the header, the tag and
// the rest of a 32-byte unit; at least the smallest large block.
uint32_t NeedFor(uint32_t blockData) {
    const uint32_t need = blockData + kBlockOverhead;
    return need < kSmallestLargeBlock ? kSmallestLargeBlock : need;
}

void SetSize(LargeBlock* block, uint32_t size, uint32_t freeBit) {
    block->sizeWord = size | freeBit;
    *TagBefore(AddressOf(block) + size) = size | freeBit;
}

uint32_t Reserve(const RegionHeader* region) {
    return static_cast<uint32_t>(region->reservationEnd - region->commitEnd);
}

uint8_t* DataOf(LargeBlockHeader* header) {
    return reinterpret_cast<uint8_t*>(header + 1);
}

// A region's reservation for `span` bytes: whole MiB, at least one.
uint32_t RegionReserve(uint32_t span) {
    return RoundUp(RoundUp(span > kSmallestRegion ? span : kSmallestRegion, kSmallestRegion),
                   Granularity());
}

} // namespace

void NH_Heap::PushFreeBlock(LargeBlock* block) {
    const uint32_t bin = LargeBinOf(BlockBytes(block));
    PushFront(largeFree_[bin], block);
    largeBinsHeld_[bin / 32] |= 1u << (bin % 32);
}

// The block's size is the one it was pushed with.
void NH_Heap::UnlinkFreeBlock(LargeBlock* block) {
    const uint32_t bin = LargeBinOf(BlockBytes(block));
    Unlink(largeFree_[bin], block);
    if (!largeFree_[bin])
        largeBinsHeld_[bin / 32] &= ~(1u << (bin % 32));
}

void NH_Heap::ClearFreeBlocks() {
    for (LargeBlock*& head : largeFree_)
        head = nullptr;
    for (uint32_t& word : largeBinsHeld_)
        word = 0;
}

const LargeBlock* NH_Heap::FreeLargeBlocks() const {
    const LargeBlock* first = largeFree_[0];
    return first ? first : FirstOfBinAbove(0);
}

// The smallest of the first few blocks of the bin that hold `need`; one that
// leaves no rest to split off ends the search.
LargeBlock* NH_Heap::BestFitInBin(uint32_t bin, uint32_t need) const {
    constexpr uint32_t kCompared = 4;
    LargeBlock* best = nullptr;
    uint32_t compared = 0;
    for (LargeBlock* block = largeFree_[bin]; block && compared < kCompared;
         block = block->links.next, ++compared) {
        const uint32_t size = BlockBytes(block);
        if (size < need || (best && size >= BlockBytes(best)))
            continue;
        best = block;
        if (size - need < kSmallestLargeBlock)
            break;
    }
    return best;
}

// Every block of a higher bin is larger than any size of a lower one.
LargeBlock* NH_Heap::FirstOfBinAbove(uint32_t bin) const {
    for (uint32_t word = (bin + 1) / 32; word < kLargeBinWords; ++word) {
        uint32_t held = largeBinsHeld_[word];
        if (word == (bin + 1) / 32)
            held &= ~0u << ((bin + 1) % 32);
        if (held)
            return largeFree_[word * 32 + static_cast<uint32_t>(__builtin_ctz(held))];
    }
    return nullptr;
}

void* NH_Heap::AllocateLarge(uint32_t size) {
    const uint32_t blockData = BlockDataFor(size);
    Lock();
    LargeBlockHeader* header;
    while (!(header = FindBlock(blockData))) {
        if (!OutOfMemory())
            return nullptr;
    }
    header->heap = owner_;
    header->requested = size;
    header->zero[0] = header->zero[1] = header->zero[2] = 0;
    header->flags = kLargeBlockFlag;
    PushFront(allocatedLarge_, header);
    Unlock();
    if (flags_ & HeapZeroFill)
        ZeroBytes(DataOf(header), size);
    return DataOf(header);
}

// The best of the first blocks of the need's own bin, else any block of the
// lowest bin above it that holds one; when nothing fits, a region grows or a
// new one is made, and the search starts again.
LargeBlockHeader* NH_Heap::FindBlock(uint32_t blockData, uint32_t headroom) {
    if (blockData == 0)
        return nullptr;
    const uint32_t need = NeedFor(blockData);
    const uint32_t bin = LargeBinOf(need);
    for (;;) {
        LargeBlock* found = BestFitInBin(bin, need);
        if (!found)
            found = FirstOfBinAbove(bin);
        if (found)
            return CarveBlock(found, need);
        if (!GrowSomeRegion(need) && !MakeRegion(need, headroom))
            return nullptr;
    }
}

LargeBlockHeader* NH_Heap::CarveBlock(LargeBlock* block, uint32_t need) {
    UnlinkFreeBlock(block);
    uint32_t size = BlockBytes(block);
    if (size - need >= kSmallestLargeBlock) {
        LargeBlock* tail = BlockAt(AddressOf(block) + need);
        tail->region = block->region;
        SetSize(tail, size - need, kFreeBlockBit);
        PushFreeBlock(tail);
        size = need;
    }
    SetSize(block, size, 0);
    if (block->region->allocatedCount++ == 0)
        --emptyRegions_;
    return &block->header;
}

bool NH_Heap::GrowSomeRegion(uint32_t need) {
    const bool uncached = flags_ & HeapUncached;
    for (RegionHeader* region = regions_; region; region = region->next) {
        if (Reserve(region) < need)
            continue;
        const uint32_t amount = RoundUp(need, PageSize());
        if (CommitSpace(reinterpret_cast<void*>(region->commitEnd), amount, uncached)) {
            AddCommitted(region, amount);
            return true;
        }
    }
    return false;
}

// New pages at a region's end join the free block that ends there, or form
// one of their own.
void NH_Heap::AddCommitted(RegionHeader* region, uint32_t amount) {
    const uintptr_t oldEnd = region->commitEnd;
    region->commitEnd += amount;
    const uint32_t lastTag = *TagBefore(oldEnd);
    if (lastTag & kFreeBlockBit) {
        const uint32_t lastSize = lastTag & ~kFreeBlockBit;
        LargeBlock* last = BlockAt(oldEnd - lastSize);
        UnlinkFreeBlock(last);
        SetSize(last, lastSize + amount, kFreeBlockBit);
        PushFreeBlock(last);
        return;
    }
    LargeBlock* block = BlockAt(oldEnd);
    block->region = region;
    SetSize(block, amount, kFreeBlockBit);
    PushFreeBlock(block);
}

bool NH_Heap::MakeRegion(uint32_t need, uint32_t headroom) {
    const bool uncached = flags_ & HeapUncached;
    const uint32_t commit = RoundUp(need + sizeof(RegionHeader), PageSize());
    uint32_t reserve = RegionReserve(commit);
    void* base = nullptr;
    // Without the address space for the headroom, the region is made without it.
    if (headroom != 0 && commit <= kLargestLargeRequest - headroom) {
        const uint32_t roomy = RegionReserve(commit + headroom);
        if ((base = ReserveSpace(roomy, uncached)))
            reserve = roomy;
    }
    if (!base && !(base = ReserveSpace(reserve, uncached)))
        return false;
    if (!CommitSpace(base, commit, uncached)) {
        ReleaseSpace(base, 0, reserve);
        return false;
    }
    auto* region = static_cast<RegionHeader*>(base);
    PushFront(regions_, region);
    region->zero = 0;
    region->commitEnd = AddressOf(base) + commit;
    region->reservationEnd = AddressOf(base) + reserve;
    region->allocatedCount = 0;
    region->arena = this;
    region->tagBeforeFirst = 0;
    ++emptyRegions_;
    LargeBlock* block = BlockAt(AddressOf(region + 1));
    block->region = region;
    SetSize(block, commit - sizeof(RegionHeader), kFreeBlockBit);
    PushFreeBlock(block);
    return true;
}

uint32_t LargeBlockNeed(uint32_t size) {
    const uint32_t blockData = BlockDataFor(size);
    return blockData ? NeedFor(blockData) : 0;
}

// Each run of blocks of one arena under that arena's lock.
void NH_Heap::ReturnLargeBlocks(LargeBlockHeader* const* headers, uint32_t count) {
    for (uint32_t i = 0; i < count;) {
        NH_Heap* arena = ArenaOfLarge(headers[i]);
        arena->Lock();
        for (; i < count && ArenaOfLarge(headers[i]) == arena; ++i) {
            headers[i]->flags = kLargeBlockFlag;
            Unlink(arena->allocatedLarge_, headers[i]);
            arena->ReturnToRegion(LargeBlockOf(headers[i]));
        }
        arena->Unlock();
    }
}

// A block that is already free is left alone: a second free of the same
// block changes nothing.
void NH_Heap::ReleaseLarge(LargeBlockHeader* header) {
    if (neverFree_)
        return;
    Lock();
    LargeBlock* block = LargeBlockOf(header);
    if (!IsFreeBlock(block)) {
        Unlink(allocatedLarge_, header);
        ReturnToRegion(block);
    }
    Unlock();
}

// Merges the block with its free neighbours and puts it on the free list.
// A region whose last block this was is released, unless it is kept.
void NH_Heap::ReturnToRegion(LargeBlock* block) {
    RegionHeader* region = block->region;
    uint32_t size = BlockBytes(block);
    block->sizeWord |= kFreeBlockBit; // stays so when merged into the block before
    const uint32_t before = *TagBefore(AddressOf(block)) & ~kFreeBlockBit;
    if (before != 0) {
        LargeBlock* previous = BlockAt(AddressOf(block) - before);
        if (IsFreeBlock(previous)) {
            UnlinkFreeBlock(previous);
            size += before;
            block = previous;
        }
    }
    const uintptr_t nextStart = AddressOf(block) + size;
    if (nextStart != region->commitEnd) {
        LargeBlock* next = BlockAt(nextStart);
        if (IsFreeBlock(next)) {
            UnlinkFreeBlock(next);
            size += BlockBytes(next);
        }
    }
    SetSize(block, size, kFreeBlockBit);
    PushFreeBlock(block);
    if (--region->allocatedCount != 0)
        return;
    const uint32_t committed = static_cast<uint32_t>(region->commitEnd - region->Start());
    if (KeepsEmptyRegion(region, committed)) {
        ++emptyRegions_;
        return;
    }
    UnlinkFreeBlock(block);
    Unlink(regions_, region);
    ReleaseSpace(region, committed,
                 static_cast<uint32_t>(region->reservationEnd - region->Start()));
}

// The newest region is kept when it is small. DefaultHeap and its arenas
// keep a few more, for the reason they keep spare chunks (heap.cpp): their
// free blocks serve the next swing of the live set.
bool NH_Heap::KeepsEmptyRegion(const RegionHeader* region, uint32_t committed) const {
    if (region == regions_ && committed <= kSmallRegionCommit)
        return true;
    return KeepsEmptySpace() && emptyRegions_ < kKeptEmptyRegions &&
           committed <= kLargestKeptRegion;
}

// Runs in the heap that owns the block.
void* NH_Heap::ResizeLarge(LargeBlockHeader* header, uint32_t size) {
    const uint32_t old = header->requested;
    const uint32_t blockData = BlockDataFor(size);
    Lock();
    LargeBlockHeader* resized;
    while (!(resized = ResizeInPlaceOrMove(header, blockData))) {
        if (!OutOfMemory())
            return nullptr;
    }
    if (resized != header) {
        if (resized->next)
            resized->next->previous = resized;
        if (resized->previous)
            resized->previous->next = resized;
        else
            allocatedLarge_ = resized;
    }
    Unlock();
    if ((flags_ & HeapZeroFill) && size > old)
        ZeroBytes(DataOf(resized) + old, size - old);
    resized->requested = size;
    return DataOf(resized);
}

// The block's header, in place or at the block it moved to; null when
// neither worked, the block then still valid.
LargeBlockHeader* NH_Heap::ResizeInPlaceOrMove(LargeBlockHeader* header, uint32_t blockData) {
    if (blockData == 0)
        return nullptr;
    LargeBlock* block = LargeBlockOf(header);
    const uint32_t need = NeedFor(blockData);
    if (need > BlockBytes(block))
        GrowInPlace(block, need);
    if (BlockBytes(block) >= need) {
        SplitTail(block, need);
        return header;
    }
    // A block that grows by moving is likely to grow again: its new region
    // keeps room to grow in place, so that repeated doubling copies
    // seldom.
    const uint32_t headroom =
        need < kLargestHeadroom / kHeadroomFactor ? need * kHeadroomFactor : kLargestHeadroom;
    LargeBlockHeader* moved = FindBlock(blockData, headroom);
    if (!moved)
        return nullptr;
    CopyBytes(BlockBytes(block) - kUncopied, header, moved);
    ReturnToRegion(block);
    return moved;
}

// Grows the block into the free block after it and into the region's
// reserve, as far as that goes.
void NH_Heap::GrowInPlace(LargeBlock* block, uint32_t need) {
    const RegionHeader* region = block->region;
    const uint32_t size = BlockBytes(block);
    const uintptr_t nextStart = AddressOf(block) + size;
    if (nextStart == region->commitEnd) {
        if (Reserve(region) + size >= need)
            CommitAtEnd(block, need - size);
        return;
    }
    LargeBlock* next = BlockAt(nextStart);
    if (!IsFreeBlock(next))
        return;
    const uint32_t combined = size + BlockBytes(next);
    const bool nextIsLast = nextStart + BlockBytes(next) == region->commitEnd;
    if (combined < need && !(nextIsLast && Reserve(region) + combined >= need))
        return;
    UnlinkFreeBlock(next);
    SetSize(block, combined, 0);
    if (combined < need)
        CommitAtEnd(block, need - combined);
}

// A refused commit leaves the block as large as it has become.
void NH_Heap::CommitAtEnd(LargeBlock* block, uint32_t shortfall) {
    RegionHeader* region = block->region;
    const uint32_t amount = RoundUp(shortfall, PageSize());
    if (!CommitSpace(reinterpret_cast<void*>(region->commitEnd), amount, flags_ & HeapUncached))
        return;
    region->commitEnd += amount;
    SetSize(block, BlockBytes(block) + amount, 0);
}

// A rest of at least the smallest large block becomes a free block, merged
// with a free block after it.
void NH_Heap::SplitTail(LargeBlock* block, uint32_t need) {
    const uint32_t size = BlockBytes(block);
    if (size - need < kSmallestLargeBlock)
        return;
    RegionHeader* region = block->region;
    uint32_t rest = size - need;
    const uintptr_t end = AddressOf(block) + size;
    if (end != region->commitEnd && IsFreeBlock(BlockAt(end))) {
        UnlinkFreeBlock(BlockAt(end));
        rest += BlockBytes(BlockAt(end));
    }
    LargeBlock* tail = BlockAt(AddressOf(block) + need);
    tail->region = region;
    SetSize(tail, rest, kFreeBlockBit);
    PushFreeBlock(tail);
    SetSize(block, need, 0);
}

void NH_Heap::ReleaseRegions() {
    emptyRegions_ = 0;
    while (RegionHeader* region = regions_) {
        regions_ = region->next;
        ReleaseSpace(region, static_cast<uint32_t>(region->commitEnd - region->Start()),
                     static_cast<uint32_t>(region->reservationEnd - region->Start()));
    }
}
