/*
 * Pins the tables that turn a request into a slot size: one lists the bytes of each class, one
 * maps a request to its class, and a lookup goes from a room back to a class.
 */
#include "framework/memory/heap.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeClasses, TableGrowsByATwentiethInStepsOfEight) {
    // The step is size / 20 in whole bytes, rounded up to a multiple of 8 and at least 8: 176
    // gives 8, so 184; 184 gives 9, so 16 and 200.
    const uint32_t expected[kSizeClassCount] = {
        16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  104, 112, 120, 128, 136, 144, 152,
        160, 168, 176, 184, 200, 216, 232, 248, 264, 280, 296, 312, 328, 344, 368, 392, 416, 440,
        464, 488, 512, 544, 576, 608, 640, 672, 712, 752, 792, 832, 880, 928, 976, 1024};
    for (uint32_t c = 0; c < kSizeClassCount; ++c)
        EXPECT_EQ(SizeClassTable[c], expected[c]) << "class " << c;
}

TEST(SizeClasses, MapGivesTheSmallestClassThatHolds) {
    for (uint32_t t = 0; t <= 16; ++t)
        EXPECT_EQ(SizeClassMap[t], 0) << t;
    for (uint32_t t = 17; t <= 24; ++t)
        EXPECT_EQ(SizeClassMap[t], 1) << t;
    EXPECT_EQ(SizeClassMap[1024], 51);
    for (uint32_t t = 1; t <= kLargestSlot; ++t) {
        const uint32_t c = SizeClassMap[t];
        EXPECT_GE(SizeClassTable[c], t) << t;
        // Class 0 has no smaller class to rule out.
        if (c > 0) {
            EXPECT_LT(SizeClassTable[c - 1], t) << t;
        }
    }
}

// Rounds down where the map rounds up: a room of 992 gets class 50, which is 976 bytes.
TEST(SizeClasses, LargestClassWithinARoom) {
    EXPECT_EQ(LargestClassWithin(16), 0u);
    EXPECT_EQ(LargestClassWithin(23), 0u);
    EXPECT_EQ(LargestClassWithin(24), 1u);
    EXPECT_EQ(LargestClassWithin(992), 50u);
    EXPECT_EQ(LargestClassWithin(1024), 51u);
}

} // namespace
