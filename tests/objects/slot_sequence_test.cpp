/*
 * Checks a growable array of slots: it has no storage until something is needed, grows by whole
 * steps, and keeps its contents when it moves to a larger block. Append and Reserve share that
 * growth, so the tests read Capacity, Items and Count together to see when storage changes. A
 * refused growth and a removal outside the slots must both leave all three as they were.
 */
#include "framework/memory/heap.h"
#include "framework/objects/slot_sequence.h"
#include "framework/threads/exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An empty sequence may have null storage; null plus a count of 0 is still a valid empty range.
std::vector<Slot> Contents(const TSlotSequence& sequence) {
    return std::vector<Slot>(sequence.Items(), sequence.Items() + sequence.Count());
}

TEST(TSlotSequence, StartsWithoutStorageAndGrowsInSteps) {
    TSlotSequence sequence(20, 20);
    EXPECT_EQ(sequence.Capacity(), 0);
    EXPECT_EQ(sequence.Items(), nullptr);
    EXPECT_EQ(sequence.Count(), 0);
    EXPECT_TRUE(sequence.OwnsElements());
    EXPECT_EQ(sequence.Heap(), CurrentHeap());

    for (Slot i = 0; i < 20; ++i)
        sequence.Append(i);
    EXPECT_EQ(sequence.Capacity(), 20);
    // The first 20 slots fill the storage exactly, so the twenty-first is the one that adds a
    // step.
    sequence.Append(20);
    EXPECT_EQ(sequence.Capacity(), 40);
    ASSERT_EQ(sequence.Count(), 21);
    for (int32_t i = 0; i < 21; ++i)
        EXPECT_EQ(sequence.At(i), static_cast<Slot>(i));
    // The block is sized by the capacity, not by the 21 slots in use.
    EXPECT_EQ(BlockSize(sequence.Items()), 40u * sizeof(Slot));
}

TEST(TSlotSequence, ReserveRoundsTheShortfallToTheStep) {
    TSlotSequence sequence(20, 20);
    // From 0 the shortfall is 45, which rounds to three steps of 20. From 60 to 61 it is 1, which
    // still costs a whole step.
    sequence.Reserve(45);
    EXPECT_EQ(sequence.Capacity(), 60);
    sequence.Reserve(61);
    EXPECT_EQ(sequence.Capacity(), 80);
    sequence.Reserve(10);
    EXPECT_EQ(sequence.Capacity(), 80);

    TSlotSequence untouched(20, 20);
    untouched.Reserve(0);
    EXPECT_EQ(untouched.Items(), nullptr);
    EXPECT_EQ(untouched.Capacity(), 0);
}

TEST(TSlotSequence, GrowingKeepsTheContents) {
    TSlotSequence sequence(3, 3);
    for (Slot i = 0; i < 1000; ++i)
        sequence.Append(i * 7);
    // 334 steps of 3 are the fewest that hold 1000 slots.
    EXPECT_EQ(sequence.Capacity(), 1002);
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(sequence.At(i), static_cast<Slot>(i * 7));
}

TEST(TSlotSequence, RemoveAtMovesTheRestDown) {
    TSlotSequence sequence(4, 4);
    for (Slot value : {10u, 11u, 12u})
        sequence.Append(value);
    // Index 2 is the last slot, so nothing has to move; index 0 below moves the rest.
    sequence.RemoveAt(2);
    EXPECT_EQ(Contents(sequence), (std::vector<Slot>{10, 11}));
    sequence.Append(12);
    sequence.RemoveAt(0);
    EXPECT_EQ(Contents(sequence), (std::vector<Slot>{11, 12}));
}

// Counts whose storage exceeds what a heap can give: the growth is refused
// like any other (the framework's "Out of memory"), and nothing changes.
TEST(TSlotSequence, ReserveBeyondWhatAHeapCanGiveIsRefused) {
    for (int32_t filled : {0, 3}) {
        // With slots of four bytes, 0x40000000 of them make 2^32 bytes, which is 0 in 32 bits.
        // 0x3FFFFFFF rounds up to 1073741840 slots and would wrap to 64 bytes. For 0x7FFFFFFF the
        // rounding itself leaves the range of int32_t.
        for (int32_t count : {0x40000000, 0x7FFFFFFF, 0x3FFFFFFF}) {
            TSlotSequence sequence(20, 20);
            for (int32_t i = 0; i < filled; ++i)
                sequence.Append(static_cast<Slot>(i));
            const Slot* items = sequence.Items();
            EXPECT_THROW(sequence.Reserve(count), TException) << count;
            EXPECT_EQ(sequence.Items(), items);
            EXPECT_EQ(sequence.Capacity(), filled ? 20 : 0);
            EXPECT_EQ(sequence.Count(), filled);
            // The sequence stays usable after the refusal, both without storage and with room
            // left.
            sequence.Append(7);
            EXPECT_EQ(sequence.At(filled), 7u);
        }
    }
}

TEST(TSlotSequence, RemoveAtOutsideTheSlotsChangesNothing) {
    TSlotSequence sequence(4, 4);
    sequence.RemoveAt(0);
    EXPECT_EQ(sequence.Count(), 0);
    sequence.Append(10);
    // With one slot held, index 1 is the first one outside.
    for (int32_t index : {-1, 1, 5, INT32_MIN, INT32_MAX})
        sequence.RemoveAt(index);
    EXPECT_EQ(Contents(sequence), (std::vector<Slot>{10}));
}

TEST(TSlotSequence, ClearKeepsOrFreesTheStorage) {
    TSlotSequence sequence(20, 20);
    sequence.Append(1);
    Slot* storage = sequence.Items();
    sequence.Clear(false);
    EXPECT_EQ(sequence.Count(), 0);
    EXPECT_EQ(sequence.Capacity(), 20);
    sequence.Append(2);
    // The same address shows that the kept storage is used again, without a new allocation.
    EXPECT_EQ(sequence.Items(), storage);
    EXPECT_EQ(sequence.At(0), 2u);

    sequence.Clear(true);
    EXPECT_EQ(sequence.Items(), nullptr);
    EXPECT_EQ(sequence.Capacity(), 0);
    sequence.FreeStorage(); // nothing to free
    EXPECT_EQ(sequence.Count(), 0);
}

} // namespace
