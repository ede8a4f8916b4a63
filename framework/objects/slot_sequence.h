#pragma once
// TSlotSequence: a growable array of 4-byte slots that grows in fixed steps.
// It never interprets its slots: what they point to is the user's to release.

#include "framework/objects/collection.h"

#include <cstdint>

class NH_Heap;

using Slot = uint32_t;
static_assert(sizeof(void*) == sizeof(Slot), "slots hold pointers of the 32-bit model");

class TSlotSequence : public TCollection {
public:
    TSlotSequence(uint32_t capacityHint, uint32_t growthStep);
    ~TSlotSequence() override;

    TSlotSequence(const TSlotSequence&) = delete;
    TSlotSequence& operator=(const TSlotSequence&) = delete;

    // Makes Capacity() at least `count`. Raises when the storage cannot grow,
    // the sequence then being as it was; so does Append.
    void Reserve(int32_t count);
    void Append(Slot value);
    void AppendPointer(const void* pointer) { Append(reinterpret_cast<uintptr_t>(pointer)); }
    // An index outside 0 <= index < Count() changes nothing.
    void RemoveAt(int32_t index);
    void Clear(bool freeStorage);
    void FreeStorage();

    Slot At(int32_t index) const { return items_[index]; }
    template <typename T> T* PointerAt(int32_t index) const {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(items_[index]));
    }
    Slot* Items() const { return items_; }
    int32_t Capacity() const { return capacity_; }
    uint32_t GrowthStep() const { return growthStep_; }
    uint32_t CapacityHint() const { return capacityHint_; }
    NH_Heap* Heap() const { return heap_; }

private:
    Slot* items_ = nullptr;
    int32_t capacity_ = 0;
    uint32_t growthStep_;
    uint32_t capacityHint_;
    int32_t slotSize_ = sizeof(Slot);
    NH_Heap* heap_;
};
