#include "framework/objects/slot_sequence.h"

#include "framework/memory/block.h"
#include "framework/memory/heap.h"

namespace {

// Rounds up to a multiple of `step` in unsigned arithmetic.
uint32_t RoundUpToStep(uint32_t count, uint32_t step) {
    uint32_t c = count + step - 1;
    return c - c % step;
}

} // namespace

TSlotSequence::TSlotSequence(uint32_t capacityHint, uint32_t growthStep)
    : TCollection(1), growthStep_(growthStep == 0 ? 1 : growthStep), capacityHint_(capacityHint),
      heap_(CurrentHeap()) {}

TSlotSequence::~TSlotSequence() {
    FreeStorage();
}

void TSlotSequence::Reserve(int32_t count) {
    if (!items_) {
        if (count <= 0)
            return;
        uint32_t slots = RoundUpToStep(static_cast<uint32_t>(count), growthStep_);
        items_ = static_cast<Slot*>(heap_->Allocate(slots * slotSize_));
        capacity_ = static_cast<int32_t>(slots);
        return;
    }
    if (count <= capacity_)
        return;
    uint32_t added = RoundUpToStep(static_cast<uint32_t>(count - capacity_), growthStep_);
    // The fields change only after the heap call returns, so a refused
    // enlargement leaves the sequence as it was.
    items_ = static_cast<Slot*>(heap_->GrowBy(items_, added * slotSize_));
    capacity_ += static_cast<int32_t>(added);
}

void TSlotSequence::Append(Slot value) {
    if (count_ == capacity_)
        Reserve(count_ + 1);
    items_[count_++] = value;
}

void TSlotSequence::RemoveAt(int32_t index) {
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
