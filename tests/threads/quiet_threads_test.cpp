/*
 * Checks the process-wide list of threads whose error reports are suppressed: without a list, with
 * an empty one, with entries, and when several threads use it first at the same moment. The
 * question can only be asked about the calling thread, so asking for another one means running an
 * Asker there and joining it before its answer is read. The fixture removes the list before each
 * test and makes an empty one afterwards. The simultaneous first use runs in a child process.
 */
#include "framework/platform/thread_id.h"
#include "framework/threads/kernel_objects.h"
#include "framework/threads/quiet_threads.h"
#include "framework/threads/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class Asker : public TThread {
public:
    Asker() : TThread("Asker") {}
    uint32_t Run() override {
        quiet = IsCallingThreadQuiet();
        return 0;
    }
    // Starts as true, so a thread that never ran fails the tests, which expect false.
    bool quiet = true;
};

// Start-up makes an empty list; each test begins without one and leaves the
// empty list of start-up behind.
class QuietThreads : public ::testing::Test {
protected:
    void SetUp() override { DestroyQuietThreadList(); }
    void TearDown() override { CreateQuietThreadList(); }
};

TEST_F(QuietThreads, WithoutAListNoThreadIsQuietAndNoneCanBeAdded) {
    EXPECT_FALSE(IsCallingThreadQuiet());
    EXPECT_FALSE(AddQuietThread(platform::CurrentThreadId()));
    EXPECT_FALSE(IsCallingThreadQuiet());
}

TEST_F(QuietThreads, WithAnEmptyListEveryThreadIsNotQuiet) {
    CreateQuietThreadList();
    EXPECT_FALSE(IsCallingThreadQuiet());
    Asker other;
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(other.Join());
    EXPECT_FALSE(other.quiet);
    DestroyQuietThreadList();
}

TEST_F(QuietThreads, OnlyTheListedThreadIsQuietUntilRemovedOrTheListGoes) {
    CreateQuietThreadList();
    uint32_t self = platform::CurrentThreadId();
    // A different id goes in first, so that finding the calling thread takes more than a look at
    // the first entry.
    ASSERT_TRUE(AddQuietThread(self - 1));
    ASSERT_TRUE(AddQuietThread(self));
    EXPECT_TRUE(IsCallingThreadQuiet());

    Asker other;
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(other.Join());
    EXPECT_FALSE(other.quiet);

    RemoveQuietThread(self);
    EXPECT_FALSE(IsCallingThreadQuiet());
    // Added again so that the thread is listed when the list is destroyed; the false answer below
    // then comes from the list being gone.
    ASSERT_TRUE(AddQuietThread(self));
    DestroyQuietThreadList();
    EXPECT_FALSE(IsCallingThreadQuiet());
}

// Asks at a common start signal, then, once the list exists, adds itself.
class FirstUser : public TThread {
public:
    FirstUser(TKernelEvent* go, TKernelEvent* listMade, std::atomic<int>* asked)
        : TThread("FirstUser"), go_(go), listMade_(listMade), asked_(asked) {}
    uint32_t Run() override {
        // All threads block here, so their first queries come as close together as possible.
        go_->Wait();
        quietBefore = IsCallingThreadQuiet();
        asked_->fetch_add(1);
        listMade_->Wait();
        added = AddQuietThread(platform::CurrentThreadId());
        quietAfter = IsCallingThreadQuiet();
        return 0;
    }
    // The fields start with values that make this false, so a thread that never ran counts as a
    // failure.
    bool Right() const { return !quietBefore && added && quietAfter; }

private:
    TKernelEvent* go_;
    TKernelEvent* listMade_;
    std::atomic<int>* asked_;
    bool quietBefore = true;
    bool added = false;
    bool quietAfter = false;
};

// In a fresh process, so that the list's lock does not exist yet: eight
// threads let go together make their first use of it at once.
void FirstUseFromEightThreadsAtOnce() {
    TKernelEvent go{}, listMade{};
    go.Create(false);
    listMade.Create(false);
    std::atomic<int> asked{0};
    std::vector<std::unique_ptr<FirstUser>> users;
    for (int i = 0; i < 8; ++i) {
        users.push_back(std::make_unique<FirstUser>(&go, &listMade, &asked));
        users.back()->Start();
    }
    go.Set();
    // Waits until all eight have made their first query. Creating the list earlier would let some
    // of them ask with a list already in place.
    while (asked.load() < 8)
        platform::YieldThread();
    CreateQuietThreadList();
    listMade.Set();
    bool right = true;
    for (auto& user : users) {
        // Joined outside the condition, so that every thread is joined even after one has failed,
        // and before its results are read.
        user->Join();
        right = right && user->Right();
    }
    // The main thread never added itself, so it must not be quiet even with the eight others
    // listed.
    right = right && !IsCallingThreadQuiet();
    DestroyQuietThreadList();
    go.Close();
    listMade.Close();
    // The exit code is how the result reaches the parent process, which expects 0.
    std::exit(right ? 0 : 1);
}

TEST(QuietThreadsDeathTest, TheLockIsMadeOnceWhenThreadsMakeTheirFirstUseTogether) {
    // In this style googletest starts the test program afresh for the child instead of only
    // forking, so nothing that earlier tests set up is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FirstUseFromEightThreadsAtOnce(), ::testing::ExitedWithCode(0), "");
}

} // namespace
