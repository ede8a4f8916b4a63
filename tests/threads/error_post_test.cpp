/*
 * Checks where a reported error ends up: thrown to the caller if the target names neither thread
 * nor window, queued as a message if it names a thread, and dropped if the reporting thread is
 * marked quiet. RecordReceiver plays the receiving thread, with Open giving its id and Stop
 * handing back what arrived. The main window and the list of quiet threads outlive a single test,
 * so whoever changes them must put them back. The last tests cover running out of memory, which
 * arrives as the same exception type.
 */
#include "framework/platform/message_post.h"
#include "framework/platform/thread_id.h"
#include "framework/strings/message_catalogue.h"
#include "framework/threads/error_post.h"
#include "framework/threads/out_of_memory.h"
#include "framework/threads/quiet_threads.h"

#include "record_receiver.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

const TErrorTarget kNoTarget{kNoTargetThread, nullptr};

std::string TextOf(const TNarrowString* text) {
    return text ? std::string(text->Text(), static_cast<size_t>(text->Length())) : "<none>";
}

// Runs `report` and gives back what it threw.
template <typename Report> TException Thrown(Report report) {
    try {
        report();
    } catch (const TException& thrown) {
        return thrown;
    }
    // ADD_FAILURE records the failure and goes on, since gtest's fatal FAIL cannot be used in a
    // function that returns a value. The code -1 then makes the caller's own expectations fail
    // too.
    ADD_FAILURE() << "nothing was thrown";
    return TException("<nothing>", -1);
}

TEST(PostError, WithNoDestinationThrowsTheRecordAndDestroysItsLocalCopy) {
    TException record("Cannot open the file.", 2);
    try {
        PostError(kNoTarget, record);
        FAIL() << "nothing was thrown";
    } catch (const TException& thrown) {
        EXPECT_EQ(TextOf(thrown.Message()), "Cannot open the file.");
        EXPECT_EQ(thrown.Code(), 2);
        EXPECT_TRUE(thrown.Message()->SharesBufferWith(*record.Message()));
        // The record and the thrown copy; PostError's own copy is gone.
        EXPECT_EQ(record.Message()->RefCount(), 2);
    }
    // Leaving the handler destroyed the thrown copy, so its share of the buffer must be gone as
    // well.
    EXPECT_EQ(record.Message()->RefCount(), 1);
}

TEST(PostError, EveryFormBuildsTheRecordItThrows) {
    TException textOnly = Thrown([] { PostError(kNoTarget, "text only"); });
    EXPECT_EQ(TextOf(textOnly.Message()), "text only");
    EXPECT_EQ(textOnly.Code(), 0);

    TException withCode = Thrown([] { PostError(kNoTarget, "with code", 32); });
    EXPECT_EQ(TextOf(withCode.Message()), "with code");
    EXPECT_EQ(withCode.Code(), 32);

    // With two numbers the first selects a catalogue text and the second is the error code.
    TException fromCatalogue = Thrown([] { PostError(kNoTarget, 18000, 5); });
    EXPECT_EQ(TextOf(fromCatalogue.Message()), GetMessageText(18000));
    EXPECT_EQ(fromCatalogue.Code(), 5);

    TException empty = Thrown([] { PostError(kNoTarget, "", 6); });
    // An empty text is stored as no message at all: the pointer is null, so code reading a record
    // must check it.
    EXPECT_EQ(empty.Message(), nullptr);
    EXPECT_EQ(empty.Code(), 6);
}

TEST(PostError, AThreadTargetGetsMessage33771WithARecordItOwns) {
    RecordReceiver receiver;
    uint32_t thread = receiver.Open();
    TException record("The disk is full.", 112);
    PostError(TErrorTarget{thread, nullptr}, record);
    PostError(TErrorTarget{thread, nullptr}, "second", 3);
    // The posted copy has a buffer of its own: the record's is not shared.
    EXPECT_EQ(record.Message()->RefCount(), 1);

    // Stopped only after both posts; the records are expected in posting order.
    auto received = receiver.Stop();
    ASSERT_EQ(received.size(), 2u);
    ExpectErrorRecord(received[0], "The disk is full.", 112);
    ExpectErrorRecord(received[1], "second", 3);
}

TEST(PostError, APostThatCannotBeQueuedNeitherThrowsNorKeepsTheCopy) {
    // A thread that has no queue: the post fails and the copy is reclaimed
    // (the leak checker of the native tree would report it otherwise).
    struct NoQueue : TThread {
        NoQueue() : TThread("NoQueue") {}
        uint32_t Run() override {
            id = platform::CurrentThreadId();
            return 0;
        }
        uint32_t id = 0;
    } noQueue;
    // Joined before posting, so `id` has been written and can be read here without a race.
    ASSERT_TRUE(noQueue.Start());
    ASSERT_TRUE(noQueue.Join());
    EXPECT_NO_THROW(PostError(TErrorTarget{noQueue.id, nullptr}, "lost", 1));
}

// Marks the test's own thread as quiet. The list must exist before a thread is added, and the
// thread is taken out before the list is destroyed.
class QuietCaller : public ::testing::Test {
protected:
    void SetUp() override {
        CreateQuietThreadList();
        ASSERT_TRUE(AddQuietThread(platform::CurrentThreadId()));
    }
    void TearDown() override {
        RemoveQuietThread(platform::CurrentThreadId());
        DestroyQuietThreadList();
    }
};

TEST_F(QuietCaller, AReportToAThreadIsDroppedButWithNoDestinationIsThrown) {
    RecordReceiver receiver;
    uint32_t thread = receiver.Open();
    EXPECT_NO_THROW(PostError(TErrorTarget{thread, nullptr}, "dropped", 1));
    TException thrown = Thrown([] { PostError(kNoTarget, "thrown", 2); });
    EXPECT_EQ(TextOf(thrown.Message()), "thrown");

    // Reports get through again from here on. The single record received then proves that the
    // first was dropped and not merely late. TearDown removes the same id a second time.
    RemoveQuietThread(platform::CurrentThreadId());
    PostError(TErrorTarget{thread, nullptr}, "delivered", 3);
    auto received = receiver.Stop();
    ASSERT_EQ(received.size(), 1u);
    ExpectErrorRecord(received[0], "delivered", 3);
}

TEST(MakeDefaultTarget, NamesNothingUnlessAskedForTheDefault) {
    TErrorTarget none = MakeDefaultTarget(false);
    EXPECT_EQ(none.thread, kNoTargetThread);
    EXPECT_EQ(none.window, nullptr);

    // gtest runs the tests on the thread that ran the static initialisers.
    TErrorTarget startup = MakeDefaultTarget(true);
    EXPECT_EQ(startup.thread, platform::CurrentThreadId());
    EXPECT_EQ(startup.thread, StartupThreadId());
    EXPECT_EQ(startup.window, nullptr);

    int window = 0;
    // Any non-null address serves as the window. It is reset before the expectations, so no later
    // test sees a pointer to this local.
    SetMainWindow(&window);
    TErrorTarget main = MakeDefaultTarget(true);
    SetMainWindow(nullptr);
    EXPECT_EQ(main.thread, kNoTargetThread);
    EXPECT_EQ(main.window, &window);
}

TEST(MakeDefaultTarget, TheDefaultTargetReachesTheStartupThreadsQueue) {
    // The queue has to be open before the post, because a post to a thread without one fails.
    platform::OpenThreadMessageQueue();
    PostError(MakeDefaultTarget(true), "to myself", 8);
    platform::ThreadMessage message;
    ASSERT_TRUE(platform::WaitForThreadMessage(&message));
    ExpectErrorRecord(TakeRecord(message.message, message.wParam, message.lParam), "to myself", 8);
}

TEST(OutOfMemory, TheNewHandlerThrowsOutOfMemoryWithCodeZero) {
    ASSERT_EQ(std::get_new_handler(), &OutOfMemoryHandler);
    // Calls the installed handler directly, so no real shortage of memory is needed.
    TException thrown = Thrown([] { std::get_new_handler()(); });
    EXPECT_EQ(TextOf(thrown.Message()), "Out of memory");
    EXPECT_EQ(thrown.Code(), 0);
}

#ifndef KV_SANITIZE // the sanitizer's allocator does not call the handler
TEST(OutOfMemory, AFailedOperatorNewThrowsOutOfMemory) {
    // More than half the 32-bit address space (a 32-bit process on a 64-bit
    // kernel may well get 2 GiB), out of the compiler's sight.
    static volatile size_t size = 0x80000010u;
    // operator new keeps retrying as long as the handler returns, so the exception is what ends
    // the loop. Should the allocation succeed, the block is freed and Thrown reports that nothing
    // was thrown.
    TException thrown = Thrown([] { ::operator delete(::operator new(size)); });
    EXPECT_EQ(TextOf(thrown.Message()), "Out of memory");
    EXPECT_EQ(thrown.Code(), 0);
}
#endif

} // namespace
