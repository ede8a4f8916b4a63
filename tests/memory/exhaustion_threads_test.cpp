// Threads running out of memory while others go on allocating: the
// framework's new handler builds its report in StringHeap while another thread
// holds StringHeap's lock and marks a new chunk under GlobalHeapLock. Neither
// waits for the other, and every exhausted thread gets the report.

#include "framework/memory/address_space.h"
#include "framework/memory/heap.h"
#include "framework/platform/thread_id.h"
#include "framework/threads/exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kRefusedFrom = 256u << 20;
constexpr uint32_t kExhaustingRequest = 1u << 30;

// Refuses the large reservations only; chunks are served.
void* RefuseLargeReservations(uint32_t size, bool uncached) {
    return size >= kRefusedFrom ? nullptr : PlatformAddressSpace.reserve(size, uncached);
}

const AddressSpaceProvider kLargeRefused = {RefuseLargeReservations, PlatformAddressSpace.commit,
                                            PlatformAddressSpace.release};

struct Tally {
    std::atomic<int> reports{0};
    std::atomic<int> wrongOutcomes{0};
    std::atomic<int> lockHeldAfterReport{0};
    std::atomic<int> finished{0};
};

// Asks DefaultHeap for more than it can get, again and again.
void RunOutOfMemory(Tally& tally, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        try {
            void* block = DefaultHeap.Allocate(kExhaustingRequest);
            FreeBlock(block);
            ++tally.wrongOutcomes;
        } catch (const TException& error) {
            ++tally.reports;
            if (platform::AtomicLoad(&GlobalHeapLock.owner) == platform::CurrentThreadId())
                ++tally.lockHeldAfterReport;
        } catch (...) {
            ++tally.wrongOutcomes;
        }
    }
    ++tally.finished;
}

// Fills and empties StringHeap chunks, each new one marked under
// GlobalHeapLock while StringHeap's lock is held.
void ChurnStringHeap(Tally& tally, int rounds) {
    void* blocks[200];
    for (int round = 0; round < rounds; ++round) {
        for (void*& block : blocks)
            block = StringHeap.Allocate(1016);
        for (void* block : blocks)
            FreeBlock(block);
    }
    ++tally.finished;
}

// Runs the threads; false when they did not all finish in good time (a
// deadlock: the threads are then left behind and the process must end).
bool RunToTheEnd(int exhaustedThreads, Tally& tally) {
    const AddressSpaceProvider* previous = UseAddressSpaceProvider(&kLargeRefused);
    std::vector<std::thread> threads;
    for (int i = 0; i < exhaustedThreads; ++i)
        threads.emplace_back(RunOutOfMemory, std::ref(tally), 200);
    threads.emplace_back(ChurnStringHeap, std::ref(tally), 40);
    const int all = exhaustedThreads + 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tally.finished < all && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (tally.finished < all) {
        for (std::thread& thread : threads)
            thread.detach();
        return false;
    }
    for (std::thread& thread : threads)
        thread.join();
    UseAddressSpaceProvider(previous);
    return true;
}

TEST(ExhaustionAcrossThreads, OneThreadOutOfMemoryDoesNotStopAnotherAllocating) {
    Tally tally;
    if (!RunToTheEnd(1, tally)) {
        ADD_FAILURE() << "the threads are deadlocked";
        std::_Exit(1);
    }
    EXPECT_EQ(tally.reports, 200);
    EXPECT_EQ(tally.wrongOutcomes, 0);
    EXPECT_EQ(tally.lockHeldAfterReport, 0);
}

TEST(ExhaustionAcrossThreads, SeveralThreadsRunOutOfMemoryAtOnce) {
    Tally tally;
    if (!RunToTheEnd(4, tally)) {
        ADD_FAILURE() << "the threads are deadlocked";
        std::_Exit(1);
    }
    EXPECT_EQ(tally.reports, 4 * 200);
    EXPECT_EQ(tally.wrongOutcomes, 0);
    EXPECT_EQ(tally.lockHeldAfterReport, 0);
}

} // namespace
