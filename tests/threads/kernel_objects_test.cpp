/*
 * Checks the event and semaphore records with threads that really wait on them. Helper threads
 * report through atomics, which the test reads while they are still running. Checks that a thread
 * is still blocked can only give it some time to get through, so a slow thread may hide an error
 * but cannot cause a false failure. Records with a null handle are tried as well, and their calls
 * are expected to return.
 */
#include "framework/platform/sync.h"
#include "framework/platform/thread_id.h"
#include "framework/threads/kernel_objects.h"
#include "framework/threads/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

class EventWaiter : public TThread {
public:
    explicit EventWaiter(TKernelEvent* event) : TThread("EventWaiter"), event_(event) {}
    uint32_t Run() override {
        event_->Wait();
        // Set only once the wait has returned, so a false value means the thread has not got past
        // the event.
        woke = true;
        return 0;
    }
    std::atomic<bool> woke{false};

private:
    TKernelEvent* event_;
};

TEST(TKernelEvent, StateByteFollowsWhatTheOwnerLastGaveTheEvent) {
    TKernelEvent event{};
    // The argument is the initial state: false gives state 0 and true, further down, gives 1.
    event.Create(false);
    ASSERT_NE(event.handle, nullptr);
    EXPECT_EQ(event.state, 0);
    event.Set();
    EXPECT_EQ(event.state, 1);
    event.Reset();
    EXPECT_EQ(event.state, 0);
    event.Close();

    TKernelEvent open{};
    open.Create(true);
    EXPECT_EQ(open.state, 1);
    open.Wait(); // signalled from the start: returns at once
    open.Close();
}

TEST(TKernelEvent, SetWakesEveryWaiterAndStaysSignalledUntilReset) {
    TKernelEvent event{};
    event.Create(false);
    EventWaiter first(&event), second(&event);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    // The waiters may not have reached Wait yet. That does not matter, because the event stays
    // signalled and lets latecomers through.
    event.Set();
    EXPECT_TRUE(first.Join());
    EXPECT_TRUE(second.Join());
    EXPECT_TRUE(first.woke && second.woke);
    event.Wait(); // manual reset: a third wait passes as well
    // Without this the late waiter would pass straight through on the signal left from before.
    event.Reset();
    EventWaiter late(&event);
    ASSERT_TRUE(late.Start());
    platform::YieldThread();
    EXPECT_FALSE(late.woke);
    // This has to come before Join, which would otherwise wait for a thread that nothing wakes.
    event.Set();
    EXPECT_TRUE(late.Join());
    EXPECT_TRUE(late.woke);
    event.Close();
}

TEST(TKernelEvent, ARecordWithoutAnEventFailsSilently) {
    TKernelEvent none{nullptr, 0};
    none.Set();
    EXPECT_EQ(none.state, 1);
    // Without a handle the wait returns at once instead of blocking, although the state byte has
    // followed Set as usual.
    none.Wait();
    none.Reset();
    EXPECT_EQ(none.state, 0);
    none.Close();
    EXPECT_EQ(none.handle, nullptr);
}

TEST(TKernelSemaphore, IsCreatedWithTwoFreeUnitsOfTwo) {
    TKernelSemaphore semaphore{};
    semaphore.Create();
    ASSERT_NE(semaphore.handle, nullptr);
    EXPECT_EQ(semaphore.maximum, 2);
    // Both calls are made on one thread with nobody to release, so the test would hang here if
    // fewer than two units were free.
    semaphore.Acquire();
    semaphore.Acquire();
    // Both units are out; a third acquirer must wait for a release.
    struct Third : TThread {
        explicit Third(TKernelSemaphore* s) : TThread("Third"), semaphore(s) {}
        uint32_t Run() override {
            semaphore->Acquire();
            inside = true;
            semaphore->Release();
            return 0;
        }
        TKernelSemaphore* semaphore;
        std::atomic<bool> inside{false};
    } third(&semaphore);
    ASSERT_TRUE(third.Start());
    // Gives the third thread 50 ms in which to get in wrongly; yielding leaves it the processor.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < until)
        platform::YieldThread();
    EXPECT_FALSE(third.inside);
    semaphore.Release();
    EXPECT_TRUE(third.Join());
    EXPECT_TRUE(third.inside);
    // Returns the last unit. The test took two and the third thread one, and this is the third
    // release to match them.
    semaphore.Release();
    // Every unit is free again: one more release is refused.
    EXPECT_FALSE(platform::ReleaseSemaphoreUnit(semaphore.handle));
    semaphore.Close();
}

// Holders stay inside until a second holder joins them (or a short while
// passes), so that contention really brings two in at once.
class Holder : public TThread {
public:
    Holder(TKernelSemaphore* semaphore, std::atomic<int>* inside, std::atomic<int>* most)
        : TThread("Holder"), semaphore_(semaphore), inside_(inside), most_(most) {}
    uint32_t Run() override {
        for (int round = 0; round < 4; ++round) {
            semaphore_->Acquire();
            // fetch_add returns the value before the addition, so adding 1 gives the number inside
            // including this thread.
            int now = inside_->fetch_add(1) + 1;
            int seen = most_->load();
            // Raises the maximum without losing a larger value stored meanwhile. With now 2 and
            // seen 1 it stores 2; if another thread stored 2 first, the failed exchange reloads
            // seen as 2 and the loop ends.
            while (now > seen && !most_->compare_exchange_weak(seen, now)) {
            }
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            // The time limit is needed for a holder that no partner joins, such as the last one
            // left in its last round.
            while (inside_->load() < 2 && std::chrono::steady_clock::now() < until)
                platform::YieldThread();
            // The count must go down before the unit is released. The other way round, a newcomer
            // could be counted while this thread still is, and the maximum could reach 3 with only
            // two units.
            inside_->fetch_sub(1);
            semaphore_->Release();
        }
        return 0;
    }

private:
    TKernelSemaphore* semaphore_;
    std::atomic<int>* inside_;
    std::atomic<int>* most_;
};

TEST(TKernelSemaphore, AdmitsAtMostTwoHoldersUnderContention) {
    TKernelSemaphore semaphore{};
    semaphore.Create();
    std::atomic<int> inside{0}, most{0};
    std::vector<std::unique_ptr<Holder>> holders;
    for (int i = 0; i < 6; ++i)
        holders.push_back(std::make_unique<Holder>(&semaphore, &inside, &most));
    for (auto& holder : holders)
        ASSERT_TRUE(holder->Start());
    for (auto& holder : holders)
        EXPECT_TRUE(holder->Join());
    // Over the 24 entries of six threads, 3 would mean that too many got in and 1 that two were
    // never inside together.
    EXPECT_EQ(most.load(), 2);
    EXPECT_EQ(inside.load(), 0);
    semaphore.Close();
}

TEST(TKernelSemaphore, ARecordWithoutASemaphoreFailsSilently) {
    TKernelSemaphore none{nullptr, 2};
    none.Acquire();
    none.Release();
    none.Close();
    EXPECT_EQ(none.handle, nullptr);
}

} // namespace
