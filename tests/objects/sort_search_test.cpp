/*
 * Checks a quicksort over slots and a search in a table of pairs sorted by key. QuickSort takes
 * the first and the last slot, both inclusive, compares through a callback and reports each
 * exchange to an optional second one, which also gets the caller's pointer. The tests use that
 * callback to pin the exchanges, and compare larger results with std::sort. SearchSortedPairs
 * gives the matching pair or null.
 */
#include "framework/objects/sort_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

// Compares instead of subtracting, since a difference forced into an int can have the wrong sign.
int CompareValues(const Slot* a, const Slot* b) {
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

struct Recorder {
    Slot* base;
    std::vector<std::pair<long, long>> swaps;
};

// Subtracting the base turns the two addresses into positions that a test can write down.
void RecordSwap(Slot* a, Slot* b, void* user) {
    auto* recorder = static_cast<Recorder*>(user);
    recorder->swaps.emplace_back(a - recorder->base, b - recorder->base);
}

// Globals, because the comparison callback gets no user pointer. Each test that reads the count
// sets it to 0 first.
int gComparisons = 0;
Slot* gOnlySlot = nullptr;

int CountComparisons(const Slot* a, const Slot* b) {
    ++gComparisons;
    EXPECT_EQ(a, gOnlySlot);
    EXPECT_EQ(b, gOnlySlot);
    return 0;
}

TEST(QuickSort, OneSlotIsComparedWithItselfTwice) {
    Slot only = 5;
    gOnlySlot = &only;
    gComparisons = 0;
    QuickSort(&only, &only, CountComparisons, nullptr, nullptr);
    EXPECT_EQ(gComparisons, 2);
    EXPECT_EQ(only, 5u);
}

TEST(QuickSort, ThreeSlotsTakeTwoNotifiedExchanges) {
    Slot slots[] = {3, 1, 2};
    Recorder recorder{slots, {}};
    QuickSort(slots, slots + 2, CompareValues, RecordSwap, &recorder);
    EXPECT_EQ(std::vector<Slot>(slots, slots + 3), (std::vector<Slot>{1, 2, 3}));
    // Exchanging positions 0 and 1 turns 3, 1, 2 into 1, 3, 2; exchanging 1 and 2 then gives 1, 2,
    // 3.
    EXPECT_EQ(recorder.swaps, (std::vector<std::pair<long, long>>{{0, 1}, {1, 2}}));
}

TEST(QuickSort, SortsRandomArraysWithDuplicates) {
    std::mt19937 random(7);
    for (int size : {2, 3, 10, 100, 1000, 4097}) {
        std::vector<Slot> values(static_cast<size_t>(size));
        for (Slot& value : values)
            value = random() % 50;
        std::vector<Slot> expected = values;
        std::sort(expected.begin(), expected.end());
        QuickSort(values.data(), values.data() + size - 1, CompareValues, nullptr, nullptr);
        EXPECT_EQ(values, expected) << "size " << size;
    }
}

TEST(QuickSort, AnEmptyRangeIsLeftAlone) {
    gComparisons = 0;
    // Two null pointers are equal, just like the ends of a one-slot range, but here nothing may be
    // read.
    QuickSort(nullptr, nullptr, CountComparisons, nullptr, nullptr);
    Slot slots[] = {2, 1};
    // The last slot lies before the first, so the range is empty and the unsorted pair must stay
    // as it is.
    QuickSort(slots + 1, slots, CountComparisons, nullptr, nullptr);
    EXPECT_EQ(gComparisons, 0);
    EXPECT_EQ(slots[0], 2u);
}

// Sorted slots with one out of place at each end of the range: an order
// that would make one side of every partition large.
TEST(QuickSort, SortsOrdersThatUnbalanceThePartitions) {
    for (int size : {2, 5, 64, 20000}) {
        std::vector<Slot> values(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            values[static_cast<size_t>(i)] = static_cast<Slot>(i % 2 ? size - i : i);
        std::vector<Slot> expected = values;
        std::sort(expected.begin(), expected.end());
        QuickSort(values.data(), values.data() + size - 1, CompareValues, nullptr, nullptr);
        EXPECT_EQ(values, expected) << "size " << size;
    }
}

TEST(SearchSortedPairs, TablesSpanningTheWholeKeyRange) {
    // Keys at both limits rule out comparing by subtraction: INT32_MIN minus 1 does not fit in 32
    // bits.
    const SortedPair table[] = {{INT32_MIN, 1}, {-1, 2}, {0, 3}, {1, 4}, {INT32_MAX, 5}};
    for (const SortedPair& pair : table) {
        const SortedPair* found = SearchSortedPairs(&pair.key, 5, table);
        ASSERT_NE(found, nullptr) << pair.key;
        EXPECT_EQ(found->value, pair.value);
    }
    for (int32_t missing : {INT32_MIN + 1, -2, 2, INT32_MAX - 1})
        EXPECT_EQ(SearchSortedPairs(&missing, 5, table), nullptr) << missing;
}

TEST(SearchSortedPairs, FindsKeysAndNothingElse) {
    const SortedPair table[] = {{-5, 1}, {0, 2}, {18000, 3}, {18037, 4}, {0x7FFF0000, 5}};
    for (const SortedPair& pair : table) {
        const SortedPair* found = SearchSortedPairs(&pair.key, 5, table);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->value, pair.value);
    }
    // The missing keys lie below the first key, between keys and above the last one.
    for (int32_t missing : {-6, 1, 17999, 18001, 0x7FFFFFFF})
        EXPECT_EQ(SearchSortedPairs(&missing, 5, table), nullptr) << missing;
    int32_t key = 0;
    // With a count of 0 the table is not read, so it may be null.
    EXPECT_EQ(SearchSortedPairs(&key, 0, nullptr), nullptr);
}

} // namespace
