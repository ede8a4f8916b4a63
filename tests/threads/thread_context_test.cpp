/*
 * Checks the slot that gives a thread its own context, and what attaching does to the C locale.
 * Process attach makes the slot together with a context for the calling thread; thread attach and
 * detach then add or remove the context of the thread that calls them. Slot and locale belong to
 * the whole process, so the fixture clears both after a test. Where a second thread is needed, its
 * body stores what it saw in members that the test reads after joining it.
 */
#include "framework/threads/thread.h"
#include "framework/threads/thread_context.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each test starts and ends without the slot.
class ThreadSlot : public ::testing::Test {
protected:
    // Often there is no slot to remove at this point, so the call has to do nothing then.
    void SetUp() override { DetachProcess(); }
    void TearDown() override {
        DetachProcess();
        // The locale outlives a test, and attaching changes it; without this, later tests would
        // run with the user's settings.
        std::setlocale(LC_ALL, "C");
    }
};

class CountedElement : public TListElement {
public:
    // The counter belongs to the caller and must outlive the element, whose destructor still
    // writes to it.
    explicit CountedElement(int* deleted) : deleted_(deleted) {}
    ~CountedElement() override { ++*deleted_; }

private:
    int* deleted_;
};

TEST_F(ThreadSlot, ProcessAttachGivesTheCallingThreadAFreshContext) {
    EXPECT_EQ(CurrentThreadContext(), nullptr);
    ASSERT_TRUE(AttachProcess());
    TThreadContext* context = CurrentThreadContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->word, 0u);
    EXPECT_EQ(context->list.Count(), 0);
    EXPECT_EQ(context->list.Head(), nullptr);
    EXPECT_TRUE(context->list.OwnsElements());
}

TEST_F(ThreadSlot, AttachTwiceMakesOneContextAndDetachTwiceEndsIt) {
    ASSERT_TRUE(AttachProcess());
    TThreadContext* context = CurrentThreadContext();
    // False means that nothing new was made, not that the thread lacks a context.
    EXPECT_FALSE(AttachThread());
    EXPECT_EQ(CurrentThreadContext(), context);
    EXPECT_TRUE(DetachThread());
    EXPECT_EQ(CurrentThreadContext(), nullptr);
    EXPECT_FALSE(DetachThread());
    // Thread detach removed the context but left the slot, so the thread can attach again without
    // another process attach.
    EXPECT_TRUE(AttachThread());
    EXPECT_NE(CurrentThreadContext(), nullptr);
}

TEST_F(ThreadSlot, ProcessAttachAgainKeepsTheSlotAndTheContext) {
    ASSERT_TRUE(AttachProcess());
    TThreadContext* context = CurrentThreadContext();
    EXPECT_FALSE(AttachProcess());
    EXPECT_EQ(CurrentThreadContext(), context);
}

TEST_F(ThreadSlot, DetachDeletesTheElementsStillInTheContextsList) {
    ASSERT_TRUE(AttachProcess());
    int deleted = 0;
    // Allocated with new because the list owns its elements and deletes them along with the
    // context.
    CurrentThreadContext()->list.InsertLast(new CountedElement(&deleted));
    CurrentThreadContext()->list.InsertLast(new CountedElement(&deleted));
    EXPECT_TRUE(DetachThread());
    EXPECT_EQ(deleted, 2);
}

TEST_F(ThreadSlot, ProcessDetachAfterProcessDetachDoesNothing) {
    ASSERT_TRUE(AttachProcess());
    DetachProcess();
    EXPECT_EQ(CurrentThreadContext(), nullptr);
    DetachProcess();
    EXPECT_FALSE(AttachThread()); // no slot any more
    EXPECT_EQ(CurrentThreadContext(), nullptr);
    EXPECT_TRUE(AttachProcess());
}

TEST_F(ThreadSlot, EveryThreadHasAContextOfItsOwn) {
    ASSERT_TRUE(AttachProcess());
    TThreadContext* mine = CurrentThreadContext();
    struct Other : TThread {
        Other() : TThread("Other") {}
        uint32_t Run() override {
            // Read before attaching, to show that a new thread starts with no context even though
            // the process has its slot.
            before = CurrentThreadContext();
            attached = AttachThread();
            own = CurrentThreadContext();
            detached = DetachThread();
            return 0;
        }
        TThreadContext* before = nullptr;
        TThreadContext* own = nullptr;
        bool attached = false;
        bool detached = false;
    } other;
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(other.Join());
    EXPECT_EQ(other.before, nullptr);
    EXPECT_TRUE(other.attached);
    EXPECT_NE(other.own, nullptr);
    // Compares addresses only, since the other context is already deleted. The two existed at the
    // same time, so equal addresses would mean a shared context.
    EXPECT_NE(other.own, mine);
    EXPECT_TRUE(other.detached);
    EXPECT_EQ(CurrentThreadContext(), mine);
}

// Number text written and read through the C run time.
struct NumberText {
    char written[16] = "";
    double scanned = 0;
    double parsed = 0;

    // With a decimal comma these steps would give "1,25", 2 and 0, because reading stops at the
    // point. Writing and both ways of reading are therefore told apart from the expected 1.25, 2.5
    // and 0.75.
    static NumberText Now() {
        NumberText text;
        std::snprintf(text.written, sizeof text.written, "%.2f", 1.25);
        std::sscanf("2.5", "%lf", &text.scanned);
        text.parsed = std::strtod("0.75", nullptr);
        return text;
    }
};

void ExpectPointSeparator(const NumberText& text) {
    EXPECT_STREQ(text.written, "1.25");
    EXPECT_EQ(text.scanned, 2.5);
    EXPECT_EQ(text.parsed, 0.75);
}

// The test program runs with a user locale whose decimal separator is a
// comma (tests.cmake); thread attach must leave numbers in "C" all the same.
TEST_F(ThreadSlot, AfterThreadAttachNumberTextUsesAPointWhateverTheUsersLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",")
        << "the user's locale must write a decimal comma for this test; cmake/setup.sh makes "
           "de_DE.UTF-8";
    // The user's locale was loaded just to prove that it has a comma. Back in "C", whatever the
    // checks below find was set by attaching.
    std::setlocale(LC_ALL, "C");

    ASSERT_TRUE(AttachProcess());
    ExpectPointSeparator(NumberText::Now());
    EXPECT_STRNE(std::setlocale(LC_COLLATE, nullptr), "C")
        << "the other categories follow the user's locale";

    struct Attached : TThread {
        Attached() : TThread("Attached") {}
        uint32_t Run() override {
            AttachThread();
            // Taken between attach and detach, on the attached thread itself, and kept in a member
            // until the join.
            text = NumberText::Now();
            DetachThread();
            return 0;
        }
        NumberText text;
    } attached;
    ASSERT_TRUE(attached.Start());
    ASSERT_TRUE(attached.Join());
    ExpectPointSeparator(attached.text);
}

} // namespace
