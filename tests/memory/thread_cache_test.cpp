// The thread caches in front of DefaultHeap and StringHeap: blocks that pass
// between threads, threads that end while others still hold their blocks,
// threads that come and go, and memory that runs out while blocks sit in
// another thread's cache.

#include "heap_census.h"
#include "heap_test_support.h"
#include "refused_memory.h"

#include "framework/memory/thread_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace {

// A block's cookie: its size and seed in its first bytes and a fill after
// them, checked by whichever thread frees it.
struct Cookie {
    uint32_t size;
    uint32_t seed;
};

void* AllocateSigned(NH_Heap& heap, uint32_t size, uint32_t seed) {
    void* block = heap.Allocate(size);
    *static_cast<Cookie*>(block) = {size, seed};
    Fill(static_cast<uint8_t*>(block) + sizeof(Cookie), size - sizeof(Cookie),
         static_cast<uint8_t>(seed));
    return block;
}

bool CookieHolds(const void* block) {
    const Cookie cookie = *static_cast<const Cookie*>(block);
    return cookie.size == BlockSize(block) &&
           HoldsFill(static_cast<const uint8_t*>(block) + sizeof(Cookie),
                     cookie.size - sizeof(Cookie), static_cast<uint8_t>(cookie.seed));
}

// Mostly small sizes, so that most blocks pass through the caches.
uint32_t CookieSize(std::mt19937& random) {
    return random() % 16 == 0 ? 1017 + random() % 8000 : sizeof(Cookie) + random() % 1000;
}

NH_Heap& HeapFor(uint32_t pick) {
    return pick % 2 ? StringHeap : DefaultHeap;
}

uint32_t StringHeapLiveSlots() {
    return TakeCensus(StringHeap).liveSlots;
}

// Eight threads swap blocks of both cached heaps through shared slots; half
// of them stop early, while the others go on freeing the blocks they left.
TEST(ThreadCache, EightThreadsFreeEachOthersBlocksAndEndAtDifferentTimes) {
    constexpr uint32_t kThreads = 8, kSlots = 1024, kLongRounds = 60000;
    const uint32_t liveBefore = StringHeapLiveSlots();
    std::vector<std::atomic<void*>> exchange(kSlots);
    std::atomic<uint32_t> broken{0};
    auto work = [&](uint32_t seed, uint32_t rounds) {
        std::mt19937 random(seed);
        for (uint32_t round = 0; round < rounds; ++round) {
            void* block = AllocateSigned(HeapFor(random()), CookieSize(random), random());
            if (void* taken = exchange[random() % kSlots].exchange(block)) {
                if (!CookieHolds(taken))
                    ++broken;
                FreeBlock(taken);
            }
        }
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t + 1, t % 2 ? kLongRounds / 10 : kLongRounds);
    for (std::thread& thread : threads)
        thread.join();
    for (std::atomic<void*>& slot : exchange) {
        if (void* block = slot.exchange(nullptr)) {
            EXPECT_TRUE(CookieHolds(block));
            FreeBlock(block);
        }
    }
    EXPECT_EQ(broken.load(), 0u);
    const HeapCensus census = TakeCensus(StringHeap);
    EXPECT_TRUE(census.faults.empty()) << census.faults.front();
    EXPECT_EQ(census.liveSlots, liveBefore);
}

// The ended thread's cache went back to the heaps; the blocks it left
// allocated stay valid and are freed here.
TEST(ThreadCache, AThreadsBlocksOutliveItAndAreFreedByAnother) {
    const uint32_t liveBefore = StringHeapLiveSlots();
    std::vector<void*> left;
    uint32_t leftStringSlots = 0;
    std::thread([&] {
        std::mt19937 random(7);
        for (uint32_t i = 0; i < 3000; ++i) {
            NH_Heap& heap = HeapFor(i);
            void* block = AllocateSigned(heap, CookieSize(random), i);
            if (i % 3 == 0) {
                FreeBlock(block);
                continue;
            }
            left.push_back(block);
            leftStringSlots += &heap == &StringHeap && !IsLarge(block);
        }
    }).join();
    EXPECT_EQ(StringHeapLiveSlots() - liveBefore, leftStringSlots);
    for (void* block : left) {
        EXPECT_TRUE(CookieHolds(block));
        FreeBlock(block);
    }
    const HeapCensus census = TakeCensus(StringHeap);
    EXPECT_TRUE(census.faults.empty()) << census.faults.front();
    EXPECT_EQ(census.liveSlots, liveBefore);
}

struct HeldSpace {
    uint32_t chunks;
    uint32_t regionBytes;
};

HeldSpace SpaceOf(const NH_Heap& heap) {
    const HeapCensus census = TakeCensus(heap);
    return {census.chunks, census.regionCommitted};
}

// Each thread ends with slots of many classes in its cache.
TEST(ThreadCache, ThousandThreadsOneAfterAnotherLeaveMemoryFlat) {
    auto life = [] {
        void* blocks[64];
        for (uint32_t i = 0; i < 64; ++i)
            blocks[i] = StringHeap.Allocate(16 * i + 5);
        for (void* block : blocks)
            FreeBlock(block);
    };
    for (int i = 0; i < 20; ++i)
        std::thread(life).join();
    const HeldSpace before = SpaceOf(StringHeap);
    for (int i = 0; i < 1000; ++i)
        std::thread(life).join();
    const HeldSpace after = SpaceOf(StringHeap);
    EXPECT_LE(after.chunks, before.chunks);
    EXPECT_LE(after.regionBytes, before.regionBytes);
}

// Holds slots of one class in its cache until told to end.
class CacheHolder {
public:
    explicit CacheHolder(uint32_t size) : thread_([this, size] { Run(size); }) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return holding_; });
    }

    void End() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    void Run(uint32_t size) {
        void* blocks[4];
        for (void*& block : blocks)
            block = DefaultHeap.Allocate(size);
        for (void* block : blocks)
            FreeBlock(block);
        std::unique_lock<std::mutex> lock(mutex_);
        holding_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return ending_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool ending_ = false;
    std::thread thread_;
};

// While the blocks sit in the idle thread's cache the allocation fails as
// the heaps' contract says (null without a new handler); once that thread
// has ended, its cache is back in the heap and the same allocation is served
// without new address space.
TEST(ThreadCache, ExhaustionWithBlocksInAnotherThreadsCache) {
    constexpr uint32_t kSize = 700;
    CacheHolder holder(kSize);
    void* served = nullptr;
    {
        DrainedHeap drained(DefaultHeap);
        RefusedAddressSpace refused;
        std::new_handler handler = std::set_new_handler(nullptr);
        EXPECT_EQ(DefaultHeap.Allocate(kSize), nullptr);
        holder.End();
        served = DefaultHeap.Allocate(kSize);
        std::set_new_handler(handler);
    }
    EXPECT_NE(served, nullptr);
    FreeBlock(served);
}

} // namespace
