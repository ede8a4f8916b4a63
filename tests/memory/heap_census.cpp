/*
 * Audits a heap by reading it in two ways: through the memory itself, stepping from slot to slot
 * and block to block, and through the linked lists that should describe the same memory. The
 * memory walks fill sets of addresses, and the list walks are compared with those sets by
 * membership and by count. Disagreements are collected as text instead of ending the census, so
 * one run can report several. ExpectOnlyKeptSpace turns those texts into GoogleTest failures and
 * checks how little a fully freed heap still holds.
 */
#include "heap_census.h"

#include "framework/memory/ownership_map.h"
#include "framework/memory/thread_cache.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

class CensusTaker {
public:
    explicit CensusTaker(const NH_Heap& heap) : heap_(heap) {}

    // The order matters: WalkChunks fills carvedFree_ before WalkFreeSlots looks slots up in it,
    // and WalkRegions fills the two large-block sets before the last two walks use them. Counters
    // and sets only accumulate, so an object is good for one call.
    HeapCensus Take() {
        WalkChunks();
        WalkFreeSlots();
        WalkRegions();
        WalkFreeLargeBlocks();
        WalkAllocatedLargeBlocks();
        return census_;
    }

private:
    // Streams the parts into one line of text. Recording a fault doesn't stop a walk; a walk that
    // can't go on has to return by itself.
    template <typename... Parts> void Fault(const Parts&... parts) {
        std::ostringstream text;
        (text << ... << parts);
        census_.faults.push_back(text.str());
    }

    void WalkChunks() {
        const ChunkHeader* previous = nullptr;
        for (const ChunkHeader* chunk = heap_.CurrentChunk(); chunk; chunk = chunk->next) {
            ++census_.chunks;
            if (chunk->previous != previous)
                Fault("chunk ", chunk, ": previous link ", chunk->previous);
            if (AddressOf(chunk) % Granularity() != 0 || !IsHeapAddress(chunk))
                Fault("chunk ", chunk, ": not an aligned heap reservation");
            if (chunk->heap != &heap_)
                Fault("chunk ", chunk, ": owned by another heap");
            if (chunk->reservationEnd != AddressOf(chunk) + Granularity() ||
                chunk->commitEnd > chunk->reservationEnd || chunk->Cursor() < chunk->FirstSlot())
                Fault("chunk ", chunk, ": bounds");
            WalkSlots(chunk);
            previous = chunk;
        }
    }

    void WalkSlots(const ChunkHeader* chunk) {
        uint32_t live = 0;
        uintptr_t at = chunk->FirstSlot();
        // Slots lie back to back up to the cursor, and the step to the next one comes from the
        // size class in the slot's own header.
        while (at < chunk->Cursor()) {
            const auto* slot = reinterpret_cast<const FreeSlot*>(at);
            if (slot->header.sizeClass >= kSizeClassCount ||
                (slot->header.flags & kLargeBlockFlag)) {
                // Without a valid class the next slot can't be found, so this chunk's walk ends:
                // its live slots are not added to the census and its live count is not compared.
                Fault("slot ", slot, ": bad header");
                return;
            }
            if (slot->header.flags & kFreeSlotFlag)
                carvedFree_.insert(slot);
            else
                ++live;
            at += SizeClassTable[slot->header.sizeClass];
        }
        if (at != chunk->Cursor())
            Fault("chunk ", chunk, ": slots overrun the cursor");
        if (live != chunk->liveCount)
            Fault("chunk ", chunk, ": live count ", chunk->liveCount, ", live slots ", live);
        census_.liveSlots += live;
    }

    void WalkFreeSlots() {
        for (uint32_t c = 0; c < kSizeClassCount; ++c) {
            const FreeSlot* previous = nullptr;
            for (const FreeSlot* slot = heap_.FreeSlots(c); slot; slot = slot->next) {
                // The count runs on across all classes and ends a list that loops back on itself.
                // With 3 carved free slots the values tested are 0, 1, 2, 3 and 4, so the fifth
                // step gives up; a smaller excess is left to the comparison after the loops.
                if (census_.freeSlots++ > carvedFree_.size()) {
                    Fault("free list ", c, ": longer than the free slots of the chunks");
                    return;
                }
                if (slot->previous != previous || slot->header.sizeClass != c)
                    Fault("free slot ", slot, ": links or class");
                if (!carvedFree_.count(slot))
                    Fault("free slot ", slot, ": not a free slot of the heap's chunks");
                previous = slot;
            }
        }
        // Also catches a slot that is flagged free in its chunk but that no list reaches.
        if (census_.freeSlots != carvedFree_.size())
            Fault("free lists hold ", census_.freeSlots, " slots, chunks ", carvedFree_.size());
    }

    void WalkRegions() {
        const RegionHeader* previous = nullptr;
        for (const RegionHeader* region = heap_.NewestRegion(); region; region = region->next) {
            ++census_.regions;
            if (region->previous != previous)
                Fault("region ", region, ": previous link");
            if (region->Start() % Granularity() != 0 || !IsHeapAddress(region) ||
                region->zero != 0 || region->tagBeforeFirst != 0 ||
                region->commitEnd > region->reservationEnd)
                Fault("region ", region, ": header");
            census_.regionCommitted += static_cast<uint32_t>(region->commitEnd - region->Start());
            WalkBlocks(region);
            previous = region;
        }
    }

    void WalkBlocks(const RegionHeader* region) {
        uint32_t allocated = 0;
        bool previousFree = false;
        uintptr_t at = AddressOf(region + 1);
        while (at < region->commitEnd) {
            const LargeBlock* block = BlockAt(at);
            const uint32_t size = BlockBytes(block);
            // The tests stop at the first that fails, so the tag at the block's end is read only
            // once that end is known to lie in committed memory. The minimum size also rules out
            // 0, which would keep the loop at one address.
            if (size < kSmallestLargeBlock || size % 32 != 0 || at + size > region->commitEnd ||
                *TagBefore(at + size) != block->sizeWord || block->region != region) {
                Fault("block ", block, ": size ", size, " or tag or region");
                // The region's remaining blocks stay out of the sets, so the list walks may report
                // them too: one broken block can give several faults.
                return;
            }
            if (IsFreeBlock(block)) {
                if (previousFree)
                    Fault("block ", block, ": two free neighbours");
                freeBlocks_.insert(block);
            } else {
                ++allocated;
                allocatedHeaders_.insert(&block->header);
                // The flags are compared whole, so an extra flag beside kLargeBlockFlag is a fault
                // as well.
                if (block->header.heap != &heap_ || block->header.flags != kLargeBlockFlag)
                    Fault("block ", block, ": allocated header");
            }
            previousFree = IsFreeBlock(block);
            at += size;
        }
        if (allocated != region->allocatedCount)
            Fault("region ", region, ": allocated count ", region->allocatedCount, ", blocks ",
                  allocated);
    }

    void WalkFreeLargeBlocks() {
        for (uint32_t bin = 0; bin < kLargeBins; ++bin) {
            const LargeBlock* previous = nullptr;
            for (const LargeBlock* block = heap_.FreeLargeBlocks(bin); block;
                 block = block->links.next) {
                if (census_.freeLarge++ > freeBlocks_.size()) {
                    Fault("large free lists: longer than the free blocks of the regions");
                    return;
                }
                // The bin is worked out from the block's present size, which catches a block that
                // was resized but left in its old bin.
                if (block->links.previous != previous || !freeBlocks_.count(block) ||
                    LargeBinOf(BlockBytes(block)) != bin)
                    Fault("free block ", block, ": links, bin, or not a free block of the regions");
                previous = block;
            }
        }
        if (census_.freeLarge != freeBlocks_.size())
            Fault("large free list holds ", census_.freeLarge, ", regions ", freeBlocks_.size());
    }

    void WalkAllocatedLargeBlocks() {
        const LargeBlockHeader* previous = nullptr;
        for (const LargeBlockHeader* header = heap_.AllocatedLargeBlocks(); header;
             header = header->next) {
            if (census_.allocatedLarge++ > allocatedHeaders_.size()) {
                Fault("allocated list: longer than the allocated blocks of the regions");
                return;
            }
            if (header->previous != previous || !allocatedHeaders_.count(header))
                Fault("allocated header ", header, ": links, or not in the regions");
            previous = header;
        }
        if (census_.allocatedLarge != allocatedHeaders_.size())
            Fault("allocated list holds ", census_.allocatedLarge, ", regions ",
                  allocatedHeaders_.size());
    }

    const NH_Heap& heap_;
    // Its freeSlots, freeLarge and allocatedLarge counters also bound the list walks.
    HeapCensus census_;
    std::set<const FreeSlot*> carvedFree_;
    std::set<const LargeBlock*> freeBlocks_;
    std::set<const LargeBlockHeader*> allocatedHeaders_;
};

} // namespace

// The calling thread's cached slots count as allocated in their chunks; they
// go back to their heaps first.
HeapCensus TakeCensus(const NH_Heap& heap) {
    ReturnThreadCache();
    return CensusTaker(heap).Take();
}

// The heap must still be as the census saw it: the census has only the sum of the region sizes, so
// each region is measured on the heap itself.
void ExpectOnlyKeptSpace(const NH_Heap& heap, const HeapCensus& census) {
    for (const std::string& fault : census.faults)
        ADD_FAILURE() << fault;
    EXPECT_EQ(census.liveSlots, 0u);
    EXPECT_EQ(census.allocatedLarge, 0u);
    // Exactly one: a heap without any chunk fails here too.
    EXPECT_EQ(census.chunks, 1u);
    for (const RegionHeader* region = heap.NewestRegion(); region; region = region->next)
        EXPECT_LE(region->commitEnd - region->Start(), 64u * 1024);
}
