#pragma once
// Free algorithms over arrays of 4-byte slots.

#include "framework/objects/slot_sequence.h"

#include <cstdint>

using SlotCompare = int (*)(const Slot* a, const Slot* b);
using SlotSwapNotification = void (*)(Slot* a, Slot* b, void* userValue);

// Sorts the slots from `first` to `last` inclusive; an empty range (`last`
// before `first`, or null slots) is left alone. Not stable. `swapped`, when given, hears of every
// exchange.
void QuickSort(Slot* first, Slot* last, SlotCompare compare, SlotSwapNotification swapped,
               void* userValue);

// A (key, value) pair of a table sorted by ascending signed key.
struct SortedPair {
    int32_t key;
    uint32_t value;
};
static_assert(sizeof(SortedPair) == 8, "pairs are two 32-bit words");

// The pair whose key equals `*key`, or null.
const SortedPair* SearchSortedPairs(const int32_t* key, int32_t count, const SortedPair* pairs);
