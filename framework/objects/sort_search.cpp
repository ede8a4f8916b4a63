#include "framework/objects/sort_search.h"

namespace {

// Hoare partitioning around a pivot value that is followed into whichever slot
// it is exchanged to, so the comparisons always see the pivot's own value.
void Partition(Slot*& i, Slot*& j, Slot* pivot, SlotCompare compare, SlotSwapNotification swapped,
               void* userValue) {
    do {
        while (compare(i, pivot) < 0)
            ++i;
        while (compare(j, pivot) > 0)
            --j;
        if (i > j)
            break;
        if (i != j) {
            Slot held = *i;
            *i = *j;
            *j = held;
            if (swapped)
                swapped(i, j, userValue);
            if (pivot == i)
                pivot = j;
            else if (pivot == j)
                pivot = i;
        }
        ++i;
        --j;
    } while (i <= j);
}

} // namespace

// The smaller part is sorted by recursion and the larger one by going round
// again, so the depth stays below log2 of the slot count whatever the order.
void QuickSort(Slot* first, Slot* last, SlotCompare compare, SlotSwapNotification swapped,
               void* userValue) {
    if (!first || !last || last < first)
        return;
    Slot* lo = first;
    Slot* hi = last;
    do {
        Slot* pivot = lo + (hi - lo) / 2;
        Slot* i = lo;
        Slot* j = hi;
        Partition(i, j, pivot, compare, swapped, userValue);
        // [lo, j] and [i, hi] are left to sort; either may be empty.
        if (j - lo < hi - i) {
            if (lo < j)
                QuickSort(lo, j, compare, swapped, userValue);
            lo = i;
        } else {
            if (i < hi)
                QuickSort(i, hi, compare, swapped, userValue);
            hi = j;
        }
    } while (lo < hi);
}

// Keys are compared as signed numbers, so a table may span the whole range.
const SortedPair* SearchSortedPairs(const int32_t* key, int32_t count, const SortedPair* pairs) {
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        int32_t mid = lo + ((hi - lo) >> 1);
        if (pairs[mid].key == *key)
            return &pairs[mid];
        if (pairs[mid].key > *key)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}
