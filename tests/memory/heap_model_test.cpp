// Long random sequences of allocate, reallocate and free on one heap, checked
// after every step against a shadow record of every live block: its size,
// its contents, and that it overlaps no other block.

#include "heap_census.h"
#include "heap_test_support.h"

#include "framework/memory/ownership_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kLargestRequest = 1536 * 1024; // beyond a 1 MiB region
constexpr uint32_t kLiveLimit = 48;
// Blocks are freed to keep the live bytes below this (a larger block lives
// alone), which bounds the check after each step.
constexpr uint32_t kLiveBytesLimit = 1024 * 1024;
constexpr uint32_t kSteps = 1500;

// Bytes (seed + i) mod 256 for any seed, compared with one memcmp.
const std::vector<uint8_t>& Pattern() {
    static const std::vector<uint8_t> pattern = [] {
        // The 256 extra bytes leave room for the seed as a start offset: seed 255 and the largest
        // size still end inside the table.
        std::vector<uint8_t> bytes(kLargestRequest + 256);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i);
        return bytes;
    }();
    return pattern;
}

// The contents are not stored: size and seed are enough to find the expected bytes in Pattern().
struct Record {
    uint32_t size;
    uint8_t seed;
};

// Drives one heap with random steps and keeps a record of each live block, keyed by address. The
// map's order makes the overlap check cheap, since only the two neighbours matter. The same seed
// repeats the same choices. The heap is held by reference and must outlive the model.
class HeapModel {
public:
    HeapModel(NH_Heap& heap, uint32_t seed) : heap_(heap), random_(seed) {}

    void Run() {
        // An ASSERT in a helper returns from that helper only, so the loop itself has to look for
        // failures and stop.
        for (uint32_t step = 0; step < kSteps && !::testing::Test::HasFailure(); ++step) {
            Step();
            CheckEveryBlock(step);
        }
    }

    void FreeEverything() {
        for (const auto& [address, record] : live_)
            FreeBlock(reinterpret_cast<void*>(address));
        live_.clear();
        liveBytes_ = 0;
    }

    size_t LiveBlocks() const { return live_.size(); }

private:
    // Sizes spread over the class boundaries, the small/large boundary and
    // region sizes.
    uint32_t RandomSize() {
        static const uint32_t edges[] = {0, 8, 9, 16, 1016, 1017, 1024, 1120, 4064, 65536};
        // Of eight draws, one takes an edge, three a small size up to 1016, two a size from 1017
        // to 9016, one a size below 70000. The last is mostly below 300000, and once in sixteen up
        // to the largest request.
        switch (random_() % 8) {
        case 0:
            return edges[random_() % (sizeof edges / sizeof edges[0])];
        case 1:
        case 2:
        case 3:
            return random_() % 1017;
        case 4:
        case 5:
            return 1017 + random_() % 8000;
        case 6:
            return random_() % 70000;
        default:
            return random_() % 16 == 0 ? random_() % kLargestRequest : random_() % 300000;
        }
    }

    void Step() {
        const uint32_t choice = random_() % 10;
        // Choices 0 to 2 free, 3 to 5 resize and 6 to 9 allocate. With 48 live blocks the step
        // always frees, and with none it always allocates.
        if (live_.size() >= kLiveLimit || (choice < 3 && !live_.empty())) {
            Free(RandomLive());
            return;
        }
        const uint32_t size = RandomSize();
        if (choice < 6 && !live_.empty()) {
            auto it = RandomLive();
            const uintptr_t address = it->first;
            // Only growth needs room: 100 to 300 bytes asks for 200, and 300 to 100 asks for 0
            // instead of wrapping below zero.
            MakeRoom(size - (size < it->second.size ? size : it->second.size), address);
            // MakeRoom may have freed other blocks but never the one at `address`, so this lookup
            // finds it.
            Resize(live_.find(address), size);
        } else {
            MakeRoom(size, 0);
            Allocate(size);
        }
    }

    // Frees blocks other than `keep` until `more` bytes fit under the limit.
    void MakeRoom(uint32_t more, uintptr_t keep) {
        // The count check ends the loop when only `keep`, or nothing, is left, even if the request
        // alone exceeds the limit. Drawing `keep` frees nothing and simply leads to another draw.
        while (liveBytes_ + more > kLiveBytesLimit && live_.size() > (keep ? 1u : 0u)) {
            auto it = RandomLive();
            if (it->first != keep)
                Free(it);
        }
    }

    std::map<uintptr_t, Record>::iterator RandomLive() {
        auto it = live_.begin();
        // The map must not be empty, or the modulo would divide by zero; the callers check this
        // first.
        std::advance(it, random_() % live_.size());
        return it;
    }

    void Allocate(uint32_t size) {
        auto* block = static_cast<uint8_t*>(heap_.Allocate(size));
        // Size 0 is among the edges, so an empty request must also return a block.
        ASSERT_NE(block, nullptr) << size;
        if (ZeroFill()) {
            EXPECT_TRUE(AllZero(block, size)) << size;
        }
        Insert(block, size, static_cast<uint8_t>(random_()));
    }

    void Resize(std::map<uintptr_t, Record>::iterator it, uint32_t size) {
        // Copied because the record is erased below. The erase has to come before Insert, which
        // would otherwise find the old entry of a block that stayed in place and report an overlap
        // with itself.
        const Record old = it->second;
        auto* block =
            static_cast<uint8_t*>(heap_.Reallocate(reinterpret_cast<void*>(it->first), size));
        ASSERT_NE(block, nullptr) << old.size << " to " << size;
        liveBytes_ -= old.size;
        live_.erase(it);
        // Resizing promises only the bytes that both sizes share: 100 to 40 compares 40, and 40 to
        // 100 compares 40 and, with zero fill, expects 60 zeros.
        const uint32_t kept = old.size < size ? old.size : size;
        EXPECT_EQ(std::memcmp(block, Pattern().data() + old.seed, kept), 0)
            << old.size << " to " << size;
        if (ZeroFill() && size > old.size) {
            EXPECT_TRUE(AllZero(block + old.size, size - old.size));
        }
        Insert(block, size, old.seed);
    }

    void Free(std::map<uintptr_t, Record>::iterator it) {
        FreeBlock(reinterpret_cast<void*>(it->first));
        liveBytes_ -= it->second.size;
        live_.erase(it);
    }

    // The recorded blocks are disjoint and sorted, so comparing with the next and the previous one
    // covers them all. A block of 40 bytes at 1000 needs its successor at 1040 or later. The
    // pattern is written after these checks.
    void Insert(uint8_t* block, uint32_t size, uint8_t seed) {
        const uintptr_t start = Address(block);
        auto after = live_.lower_bound(start);
        if (after != live_.end()) {
            EXPECT_LE(start + size, after->first) << "overlaps the next block";
        }
        if (after != live_.begin()) {
            auto before = std::prev(after);
            EXPECT_LE(before->first + before->second.size, start) << "overlaps the block before";
        }
        std::memcpy(block, Pattern().data() + seed, size);
        live_[start] = {size, seed};
        liveBytes_ += size;
    }

    void CheckEveryBlock(uint32_t step) {
        for (const auto& [address, record] : live_) {
            const void* block = reinterpret_cast<const void*>(address);
            ASSERT_TRUE(IsHeapAddress(block)) << "step " << step;
            // BlockSize has to give the size that was requested, not the rounded size of the slot.
            ASSERT_EQ(BlockSize(block), record.size) << "step " << step;
            ASSERT_EQ(std::memcmp(block, Pattern().data() + record.seed, record.size), 0)
                << "step " << step << ", block of " << record.size;
        }
    }

    bool ZeroFill() const { return heap_.Flags() & HeapZeroFill; }

    NH_Heap& heap_;
    std::mt19937 random_;
    std::map<uintptr_t, Record> live_;
    uint32_t liveBytes_ = 0;
};

struct ModelCase {
    uint32_t flags;
    uint32_t seed;
};

TEST(HeapModel, RandomSequencesKeepEveryBlockAndEveryList) {
    // Two seeds run on a locked heap, one on a locked heap with zero fill, and one on a heap
    // without the lock.
    const ModelCase cases[] = {
        {HeapLocked, 1}, {HeapLocked, 2}, {HeapLocked | HeapZeroFill, 3}, {0, 4}};
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << ", seed " << c.seed);
        NH_Heap heap(c.flags);
        HeapModel model(heap, c.seed);
        model.Run();

        HeapCensus census = TakeCensus(heap);
        for (const std::string& fault : census.faults)
            ADD_FAILURE() << fault;
        // Taken while blocks are still live: the heap's own small and large counts together must
        // match the model's record.
        EXPECT_EQ(census.liveSlots + census.allocatedLarge, model.LiveBlocks());

        model.FreeEverything();
        ExpectOnlyKeptSpace(heap, TakeCensus(heap));
    }
}

} // namespace
