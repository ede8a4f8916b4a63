#include "framework/platform/thread_local.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

int gEndings[3];
std::atomic<int> gHookCalls{0};
uint32_t gSlot = platform::kNoThreadSlot;

// Counts the value it is handed and stores another, which is not handed again.
void AtEnd(void* value) {
    ++*static_cast<int*>(value);
    ++gHookCalls;
    platform::SetCleanedThreadValue(gSlot, &gEndings[2]);
}

TEST(CleanedThreadSlot, RunsItsHookOnceOnEveryThreadThatEndsWithAValue) {
    gSlot = platform::AllocateCleanedThreadSlot(AtEnd);
    ASSERT_NE(gSlot, platform::kNoThreadSlot);
    EXPECT_EQ(platform::CleanedThreadValue(gSlot), nullptr);
    std::thread([] {
        EXPECT_EQ(platform::CleanedThreadValue(gSlot), nullptr); // null on a new thread
        platform::SetCleanedThreadValue(gSlot, &gEndings[0]);
        EXPECT_EQ(platform::CleanedThreadValue(gSlot), &gEndings[0]);
    }).join();
    std::thread([] { platform::SetCleanedThreadValue(gSlot, &gEndings[1]); }).join();
    std::thread([] {}).join(); // null: no hook
    EXPECT_EQ(gEndings[0], 1);
    EXPECT_EQ(gEndings[1], 1);
    EXPECT_EQ(gEndings[2], 0);
    EXPECT_EQ(gHookCalls.load(), 2);
    EXPECT_EQ(platform::CleanedThreadValue(gSlot), nullptr); // this thread's own stays null
}

} // namespace
