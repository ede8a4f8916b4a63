#include "framework/objects/slot_sequence.h"

#include "framework/memory/block.h"
#include "framework/memory/heap_memory.h"

namespace {

// Rounds up to a multiple of `step`, in 64 bits so that no count wraps.
uint64_t RoundUpToStep(uint32_t count, uint32_t step) {
    uint64_t c = uint64_t{count} + step - 1;
    return c - c % step;
}

} // namespace

TSlotSequence::TSlotSequence(uint32_t capacityHint, uint32_t growthStep)
    : TCollection(1), growthStep_(growthStep == 0 ? 1 : growthStep), capacityHint_(capacityHint),
      heap_(CurrentHeap()) {}

TSlotSequence::~TSlotSequence() {
    FreeStorage();
}

// The fields change only after the heap call returned a block, so a refused
// enlargement, also one whose size no heap can give, leaves the sequence as
// it was. A block the heaps can give holds fewer than 2^30 slots.
void TSlotSequence::Reserve(int32_t count) {
    if (count <= capacity_)
        return;
    const uint64_t added = RoundUpToStep(static_cast<uint32_t>(count - capacity_), growthStep_);
    const uint64_t slots = static_cast<uint32_t>(capacity_) + added;
    const uint32_t bytes = CheckedSize(slots, static_cast<uint32_t>(slotSize_));
    items_ = static_cast<Slot*>(ReallocateMemory(*heap_, items_, bytes));
    capacity_ = static_cast<int32_t>(slots);
}

void TSlotSequence::Append(Slot value) {
    if (count_ == capacity_)
        Reserve(count_ + 1);
    items_[count_++] = value;
}

// An index outside the slots changes nothing.
void TSlotSequence::RemoveAt(int32_t index) {
    if (index < 0 || index >= count_)
        return;
    --count_;
    if (index < count_)
        BlockMove((count_ - index) * slotSize_, items_ + index + 1, items_ + index);
}

void TSlotSequence::Clear(bool freeStorage) {
    count_ = 0;
    if (freeStorage)
        FreeStorage();
}

void TSlotSequence::FreeStorage() {
    if (!items_)
        return;
    FreeBlock(items_);
    items_ = nullptr;
    capacity_ = 0;
    count_ = 0;
}
