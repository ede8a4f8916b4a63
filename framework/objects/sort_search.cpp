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

void QuickSort(Slot* first, Slot* last, SlotCompare compare, SlotSwapNotification swapped,
               void* userValue) {
    Slot* lo = first;
    while (true) {
        Slot* pivot = lo + (last - lo) / 2;
        Slot* i = lo;
        Slot* j = last;
        Partition(i, j, pivot, compare, swapped, userValue);
        if (lo < j)
            QuickSort(lo, j, compare, swapped, userValue);
        if (i >= last)
            return;
        lo = i;
    }
}

const SortedPair* SearchSortedPairs(const int32_t* key, int32_t count, const SortedPair* pairs) {
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) >> 1;
        int32_t d = static_cast<int32_t>(static_cast<uint32_t>(pairs[mid].key) -
                                         static_cast<uint32_t>(*key));
        if (d == 0)
            return &pairs[mid];
        if (d > 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}
