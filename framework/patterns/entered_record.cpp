#include "framework/patterns/entered_record.h"

namespace {

// A block holds about this many bits, and at least one position; no more
// positions than there are, rounded up to a power of two.
constexpr uint32_t kBlockBits = 1u << 15;

uint32_t RowShiftFor(uint32_t positions, uint32_t branches) {
    uint32_t shift = 0;
    while (branches != 0 && (uint64_t{branches} << (shift + 1)) <= kBlockBits &&
           (uint64_t{1} << shift) < positions)
        ++shift;
    return shift;
}

} // namespace

EnteredRecord::EnteredRecord(uint32_t positions, uint32_t branches)
    : branches_(branches), rowShift_(RowShiftFor(positions, branches)),
      wordsPerBlock_(static_cast<uint32_t>(((uint64_t{branches} << rowShift_) + 31) / 32)) {}

uint32_t* EnteredRecord::BlockOf(uint32_t position) {
    const uint32_t index = position >> rowShift_;
    if (index >= blocks_.size())
        blocks_.resize(static_cast<size_t>(index) + 1);
    std::unique_ptr<uint32_t[]>& block = blocks_[index];
    if (!block)
        block.reset(new uint32_t[wordsPerBlock_]());
    return block.get();
}

bool EnteredRecord::Enter(uint32_t position, uint32_t branch) {
    uint32_t* block = BlockOf(position);
    const uint32_t row = position & ((1u << rowShift_) - 1);
    const uint32_t bit = row * branches_ + branch;
    uint32_t& word = block[bit >> 5];
    const uint32_t mask = 1u << (bit & 31);
    const bool before = (word & mask) != 0;
    word |= mask;
    return before;
}

void EnteredRecord::DropBefore(uint32_t position) {
    const uint32_t end = position >> rowShift_;
    for (; dropped_ < end && dropped_ < blocks_.size(); ++dropped_)
        blocks_[dropped_].reset();
}

void EnteredRecord::ClearRows(uint32_t* block, uint32_t firstRow, uint32_t lastRow) const {
    uint32_t bit = firstRow * branches_;
    const uint32_t end = (lastRow + 1) * branches_;
    for (; bit < end && (bit & 31) != 0; ++bit)
        block[bit >> 5] &= ~(1u << (bit & 31));
    for (; bit + 32 <= end; bit += 32)
        block[bit >> 5] = 0;
    for (; bit < end; ++bit)
        block[bit >> 5] &= ~(1u << (bit & 31));
}

void EnteredRecord::Forget(uint32_t first, uint32_t last) {
    DropBefore(first);
    const uint32_t rowMask = (1u << rowShift_) - 1;
    const uint32_t lastIndex = last >> rowShift_;
    for (uint32_t index = first >> rowShift_; index <= lastIndex && index < blocks_.size();
         ++index) {
        if (uint32_t* block = blocks_[index].get()) // a block never made holds nothing
            ClearRows(block, index == first >> rowShift_ ? first & rowMask : 0,
                      index == lastIndex ? last & rowMask : rowMask);
    }
}
