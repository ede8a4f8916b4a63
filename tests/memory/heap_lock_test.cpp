/*
 * Checks that NH_Lock can be taken repeatedly by its owner and shuts out other threads until the
 * last release. The first tests read the lock's fields and the thread key that identifies the
 * owner. The later ones run real threads against one lock.
 */
#include "framework/memory/heap_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(NH_Lock, AnAllZeroLockIsFree) {
    static NH_Lock lock;
    lock.Acquire();
    EXPECT_EQ(lock.word, 1u);
    EXPECT_EQ(lock.owner, platform::CurrentThreadKey());
    EXPECT_EQ(lock.count, 1u);
    lock.Release();
    EXPECT_EQ(lock.word, 0u);
    EXPECT_EQ(lock.owner, 0u);
    EXPECT_EQ(lock.count, 0u);
}

// The lock tells its owner by the thread key: it must be the same on every
// read in one thread and differ between threads that run at once.
TEST(NH_Lock, EachThreadHasItsOwnKey) {
    const uint32_t mine = platform::CurrentThreadKey();
    // Zero is the owner value of a free lock, so no thread may have it as its key.
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(platform::CurrentThreadKey(), mine);
    uint32_t other = 0;
    std::thread([&] { other = platform::CurrentThreadKey(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(NH_Lock, AnotherThreadGetsTheLockOnlyAfterEveryRelease) {
    NH_Lock lock{};
    for (int i = 0; i < 3; ++i)
        lock.Acquire();
    EXPECT_EQ(lock.count, 3u);

    std::atomic<int> releases{0};
    std::atomic<int> releasesSeenByOther{-1};
    std::thread other([&] {
        lock.Acquire();
        releasesSeenByOther = releases.load();
        lock.Release();
    });
    for (int i = 1; i <= 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The sleep gives the other thread time to slip in; -1 means that it has not had the lock
        // yet. The count is stored before each Release, so after the third one the other thread
        // can only read 3.
        EXPECT_EQ(releasesSeenByOther.load(), -1);
        releases = i;
        lock.Release();
    }
    other.join();
    EXPECT_EQ(releasesSeenByOther.load(), 3);
}

TEST(NH_Lock, ThreadsTakeTurns) {
    NH_Lock lock{};
    uint32_t counter = 0;
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kRounds = 20000;
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (uint32_t i = 0; i < kRounds; ++i) {
                // Two guards take the lock twice in each round. The counter is a plain integer, so
                // a lost update would leave it below 4 * 20000 = 80000.
                NH_LockGuard outer(lock);
                NH_LockGuard inner(lock);
                counter = counter + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, kThreads * kRounds);
    EXPECT_EQ(lock.word, 0u);
}

} // namespace
