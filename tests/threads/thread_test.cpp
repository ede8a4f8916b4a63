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
    std::atomic<uint32_t> ranOn{0};
    std::atomic<bool> handleRecordedAtStart{false};
};

// A body that waits at a gate held by the test, then says it has ended.
class GateWaiter : public TThread {
public:
    GateWaiter(TKernelEvent* entered, TKernelEvent* gate, TKernelEvent* ended)
        : TThread("GateWaiter"), entered_(entered), gate_(gate), ended_(ended) {}
    uint32_t Run() override {
        TKernelEvent* gate = gate_;
        TKernelEvent* ended = ended_;
        entered_->Set();
        gate->Wait();
        ended->Set();
        return 0;
    }

private:
    TKernelEvent* entered_;
    TKernelEvent* gate_;
    TKernelEvent* ended_;
};

TEST(TThread, StartsWithoutAThreadAndJoinsOnDestruction) {
    TThread thread("TParallelReader");
    EXPECT_STREQ(thread.Name(), "TParallelReader");
    EXPECT_TRUE(thread.JoinsOnDestruction());
    EXPECT_FALSE(thread.HasThread());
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

TEST(TThread, StartRefusesWhileAThreadIsRecordedAndRunsAgainAfterJoin) {
    TKernelEvent entered{}, gate{}, ended{};
    entered.Create(false);
    gate.Create(false);
    ended.Create(false);
    {
        GateWaiter waiter(&entered, &gate, &ended);
        ASSERT_TRUE(waiter.Start());
        EXPECT_FALSE(waiter.Start());
        entered.Wait();
        gate.Set();
        EXPECT_TRUE(waiter.Join());
        ended.Wait();

        entered.Reset();
        ended.Reset();
        ASSERT_TRUE(waiter.Start());
        entered.Wait();
    } // the destructor joins the second run, which passes the open gate
    ended.Wait();
    entered.Close();
    gate.Close();
    ended.Close();
}

TEST(TThread, WithoutTheJoinFlagDestructionDoesNotWaitForARunningThread) {
    TKernelEvent entered{}, gate{}, ended{};
    entered.Create(false);
    gate.Create(false);
    ended.Create(false);
    {
        GateWaiter waiter(&entered, &gate, &ended);
        waiter.SetJoinOnDestruction(false);
        EXPECT_FALSE(waiter.JoinsOnDestruction());
        ASSERT_TRUE(waiter.Start());
        entered.Wait();
    } // returns while the body still waits at the closed gate
    gate.Set();
    ended.Wait();
    entered.Close();
    gate.Close();
    ended.Close();
}

// The owner pattern: a worker that waits for work until told to stop; its
// destructor stops the body and joins it before closing what the body uses.
class Worker : public TThread, public TMultithreadedObject {
public:
    explicit Worker(std::atomic<int>* bodyEnded) : TThread("Worker"), bodyEnded_(bodyEnded) {
        wake_.Create(false);
    }
    ~Worker() override {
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
        ++pending_;
        Unlock();
        wake_.Set();
    }

    uint32_t Run() override {
        for (;;) {
            wake_.Wait();
            Lock();
            bool stop = stop_;
            done_ += pending_;
            pending_ = 0;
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
    EXPECT_EQ(counter.count, 40000);
}

} // namespace
