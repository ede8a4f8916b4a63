/*
 * Exercises the thread wrapper through starting, joining, restarting and destruction with and
 * without a join, and then the lock that objects can inherit. The bodies are small subclasses that
 * report through atomics, events or a locked counter. What a body uses must outlive it, so
 * destructors join before they close events, or the test waits for the body's last signal before
 * its events go.
 */
#include "framework/platform/thread_id.h"
#include "framework/threads/kernel_objects.h"
#include "framework/threads/multithreaded_object.h"
#include "framework/threads/thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A body that reports where it ran and whether its handle was recorded by then.
class Reporter : public TThread {
public:
    Reporter() : TThread("Reporter") {}
    uint32_t Run() override {
        ranOn = platform::CurrentThreadId();
        handleRecordedAtStart = HasThread();
        return 7;
    }
    // Stays 0 if the body never ran, which the test rejects as a thread id.
    std::atomic<uint32_t> ranOn{0};
    std::atomic<bool> handleRecordedAtStart{false};
};

// Three events around a body: it sets `entered`, waits at `gate`, sets `ended`.
struct Gates {
    // A set event stays set until Reset, so a gate opened once lets later runs through as well.
    TKernelEvent entered{}, gate{}, ended{};
    Gates() {
        entered.Create(false);
        gate.Create(false);
        ended.Create(false);
    }
    ~Gates() {
        entered.Close();
        gate.Close();
        ended.Close();
    }
};

// A body that keeps nothing of its object once it has entered, so it may
// outlive the object.
class GateWaiter : public TThread {
public:
    explicit GateWaiter(Gates* gates) : TThread("GateWaiter"), gates_(gates) {}
    uint32_t Run() override {
        // Copied before `entered` is set: from that signal on the test may destroy this object,
        // and `gates_` with it.
        Gates* gates = gates_;
        gates->entered.Set();
        gates->gate.Wait();
        gates->ended.Set();
        return 0;
    }

private:
    Gates* gates_;
};

TEST(TThread, StartsWithoutAThreadAndJoinsOnDestruction) {
    TThread thread("TParallelReader");
    EXPECT_STREQ(thread.Name(), "TParallelReader");
    EXPECT_TRUE(thread.JoinsOnDestruction());
    EXPECT_FALSE(thread.HasThread());
    // Called directly, so the body runs on the test's own thread and no handle is recorded. The
    // joins that follow find nothing to wait for and still succeed.
    EXPECT_EQ(thread.Run(), 0u);
    EXPECT_TRUE(thread.Join());
    EXPECT_TRUE(thread.Join());
}

TEST(TThread, StartRunsTheBodyOnANewThreadWithItsHandleAlreadyRecorded) {
    Reporter reporter;
    ASSERT_TRUE(reporter.Start());
    EXPECT_TRUE(reporter.HasThread());
    EXPECT_TRUE(reporter.Join());
    EXPECT_FALSE(reporter.HasThread());
    EXPECT_NE(reporter.ranOn.load(), 0u);
    EXPECT_NE(reporter.ranOn.load(), platform::CurrentThreadId());
    EXPECT_TRUE(reporter.handleRecordedAtStart.load());
}

TEST(TThread, TheBaseBodyRunsAndEndsAtOnce) {
    TThread thread("TThread");
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Join());
}

// A body that tries to join its own thread.
class SelfJoiner : public TThread {
public:
    SelfJoiner() : TThread("SelfJoiner") { done.Create(false); }
    ~SelfJoiner() override {
        // The body may still be inside Set when the test's wait returns, so it has to end before
        // `done` is closed. Leaving the join to the base destructor would be too late.
        Join();
        done.Close();
    }
    uint32_t Run() override {
        joined = Join();
        handleKept = HasThread();
        done.Set();
        return 0;
    }
    TKernelEvent done{};
    // Both flags start as the opposite of what the test expects, so a body that never stored its
    // results fails it.
    std::atomic<bool> joined{true};
    std::atomic<bool> handleKept{false};
};

TEST(TThread, AJoinThatCannotWaitFailsAndKeepsTheHandle) {
    SelfJoiner thread;
    ASSERT_TRUE(thread.Start());
    // Lets the body finish its own attempt first, so that the two joins do not overlap.
    thread.done.Wait();
    EXPECT_FALSE(thread.joined);
    EXPECT_TRUE(thread.handleKept);
    EXPECT_TRUE(thread.Join());
    EXPECT_FALSE(thread.HasThread());
    EXPECT_FALSE(platform::WaitForThread(nullptr));
}

TEST(TThread, StartRefusesWhileAThreadIsRecordedAndRunsAgainAfterJoin) {
    Gates gates;
    {
        GateWaiter waiter(&gates);
        ASSERT_TRUE(waiter.Start());
        EXPECT_FALSE(waiter.Start());
        gates.entered.Wait();
        gates.gate.Set();
        EXPECT_TRUE(waiter.Join());
        gates.ended.Wait();

        // Cleared so that the waits below answer to the second run and not to signals left from
        // the first. The gate stays open on purpose.
        gates.entered.Reset();
        gates.ended.Reset();
        ASSERT_TRUE(waiter.Start());
        gates.entered.Wait();
    } // the destructor joins the second run, which passes the open gate
    gates.ended.Wait();
}

TEST(TThread, WithoutTheJoinFlagDestructionDoesNotWaitForARunningThread) {
    Gates gates;
    {
        GateWaiter waiter(&gates);
        waiter.SetJoinOnDestruction(false);
        EXPECT_FALSE(waiter.JoinsOnDestruction());
        ASSERT_TRUE(waiter.Start());
        gates.entered.Wait();
    } // returns while the body still waits at the closed gate
    gates.gate.Set();
    // Without a join this is what keeps the events from being closed before the body has passed
    // the gate and signalled its end.
    gates.ended.Wait();
}

// The owner pattern: a worker that waits for work until told to stop; its
// destructor stops the body and joins it before closing what the body uses.
class Worker : public TThread, public TMultithreadedObject {
public:
    explicit Worker(std::atomic<int>* bodyEnded) : TThread("Worker"), bodyEnded_(bodyEnded) {
        wake_.Create(false);
    }
    ~Worker() override {
        // A worker that never started has no body to stop, so it goes straight to closing the
        // event.
        if (HasThread()) {
            Lock();
            stop_ = true;
            Unlock();
            wake_.Set();
            Join();
        }
        wake_.Close();
    }

    void AddWork() {
        Lock();
        // Counted before the event is set, so a body woken by this call finds the work.
        ++pending_;
        Unlock();
        wake_.Set();
    }

    uint32_t Run() override {
        for (;;) {
            wake_.Wait();
            Lock();
            bool stop = stop_;
            // Pending work is added even when `stop` was read as true, so work queued before the
            // stop still counts.
            done_ += pending_;
            pending_ = 0;
            // Reset while the lock is held: work added later sets the event again after this. Done
            // after Unlock, it could wipe out the signal for work added in between and leave the
            // body asleep with work pending.
            wake_.Reset();
            Unlock();
            if (stop)
                break;
        }
        bodyEnded_->fetch_add(1);
        return 0;
    }

    int Done() {
        Lock();
        int done = done_;
        Unlock();
        return done;
    }

private:
    TKernelEvent wake_{};
    bool stop_ = false;
    int pending_ = 0;
    int done_ = 0;
    std::atomic<int>* bodyEnded_;
};

TEST(TThread, AStartedWorkerIsStoppedAndJoinedByItsOwnersDestructor) {
    std::atomic<int> bodyEnded{0};
    {
        Worker worker(&bodyEnded);
        ASSERT_TRUE(worker.Start());
        for (int i = 0; i < 5; ++i)
            worker.AddWork();
        // Five calls need not mean five wake-ups; if two arrive before the body runs, one pass
        // adds 2. The test therefore waits for the total.
        while (worker.Done() < 5)
            platform::YieldThread();
    }
    EXPECT_EQ(bodyEnded.load(), 1);
}

TEST(TThread, AWorkerThatNeverStartedIsDestroyedAtOnce) {
    std::atomic<int> bodyEnded{0};
    { Worker worker(&bodyEnded); }
    EXPECT_EQ(bodyEnded.load(), 0);
}

TEST(TMultithreadedObject, ItsLockIsRecursiveAndExcludesOtherThreads) {
    struct Counter : TThread, TMultithreadedObject {
        Counter() : TThread("Counter") {}
        uint32_t Run() override {
            for (int i = 0; i < 20000; ++i) {
                Lock();
                // A lock that is not recursive would block its own holder here. Both Unlock calls
                // are needed before the other thread can get in.
                Lock();
                ++count;
                Unlock();
                Unlock();
            }
            return 0;
        }
        int count = 0;
    };
    Counter counter;
    ASSERT_TRUE(counter.Start());
    for (int i = 0; i < 20000; ++i) {
        counter.Lock();
        ++counter.count;
        counter.Unlock();
    }
    EXPECT_TRUE(counter.Join());
    // Two threads add 20000 each; an increment lost to a missing exclusion would leave less than
    // 40000. After the join the count can be read without the lock.
    EXPECT_EQ(counter.count, 40000);
}

} // namespace
