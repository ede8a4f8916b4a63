// Several threads allocating from one heap, each block freed or resized by
// whichever thread comes upon it, until every block is freed.

#include "heap_census.h"
#include "heap_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kThreads = 4;
constexpr uint32_t kRoundsPerThread = 8000;
// Each slot owns at most one block. A thread gives a block up by storing it here and owns whatever
// the exchange hands back.
constexpr uint32_t kExchangeSlots = 512;

// A block carries its own size and a seed in its first bytes (when it has
// room) and the fill after them, so that any thread can check it.
struct Signature {
    uint32_t size;
    uint32_t seed;
};

// Blocks under 8 bytes stay unsigned. A block of 20 bytes gets the 8-byte signature, then 12 fill
// bytes counting up from the low byte of the seed.
void Sign(void* block, uint32_t size, uint32_t seed) {
    if (size < sizeof(Signature))
        return;
    *static_cast<Signature*>(block) = {size, seed};
    Fill(static_cast<uint8_t*>(block) + sizeof(Signature), size - sizeof(Signature),
         static_cast<uint8_t>(seed));
}

// The size comes from the heap's own record, so a block whose recorded size differs from the one
// it was signed with fails. Unsigned short blocks pass unchecked.
bool SignatureHolds(const void* block) {
    const uint32_t size = BlockSize(block);
    if (size < sizeof(Signature))
        return true;
    const Signature signature = *static_cast<const Signature*>(block);
    return signature.size == size &&
           HoldsFill(static_cast<const uint8_t*>(block) + sizeof(Signature),
                     size - sizeof(Signature), static_cast<uint8_t>(signature.seed));
}

// Ten draws in 16 give sizes below 600, five below 5000 and one below 200000. Zero can come out of
// each range.
uint32_t StressSize(std::mt19937& random) {
    const uint32_t kind = random() % 16;
    if (kind < 10)
        return random() % 600;
    if (kind < 15)
        return random() % 5000;
    return random() % 200000;
}

TEST(HeapStress, ThreadsShareBlocksAndTheHeapEndsEmpty) {
    NH_Heap heap;
    std::vector<std::atomic<void*>> exchange(kExchangeSlots);
    std::atomic<uint32_t> broken{0};

    auto work = [&](uint32_t seed) {
        std::mt19937 random(seed);
        for (uint32_t round = 0; round < kRoundsPerThread; ++round) {
            const uint32_t size = StressSize(random);
            void* block = heap.Allocate(size);
            Sign(block, size, random());
            // The block must be signed before this, because another thread may take and check it
            // at once. The atomic swap also ensures that no two threads get the same block.
            void* taken = exchange[random() % kExchangeSlots].exchange(block);
            if (!taken)
                continue;
            if (!SignatureHolds(taken))
                ++broken;
            if (random() % 4 == 0) {
                const uint32_t newSize = StressSize(random);
                taken = heap.Reallocate(taken, newSize);
                // The new size makes the old signature stale, so the block is signed again before
                // it is shared.
                Sign(taken, newSize, random());
                taken = exchange[random() % kExchangeSlots].exchange(taken);
                if (!taken)
                    continue;
            }
            FreeBlock(taken);
        }
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t + 1);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(broken.load(), 0u);
    // With the threads joined, the blocks still parked are freed here. The final census would
    // otherwise count them.
    for (std::atomic<void*>& slot : exchange) {
        if (void* block = slot.exchange(nullptr)) {
            EXPECT_TRUE(SignatureHolds(block));
            FreeBlock(block);
        }
    }
    ExpectOnlyKeptSpace(heap, TakeCensus(heap));
}

} // namespace
