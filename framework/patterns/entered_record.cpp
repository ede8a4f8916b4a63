/*
 * Splits the positions into blocks of a power of two, so a shift finds the block and a mask the
 * row of bits in it. Enter goes straight to the block used last and calls BlockOf for another,
 * while Forget frees whole blocks before its range and clears rows inside it.
 */
#include "framework/patterns/entered_record.h"

namespace {

// A block holds about this many bits, and at least one position; no more
// positions than there are, rounded up to a power of two.
constexpr uint32_t kBlockBits = 1u << 15;

// With 3 branches, 1000 positions give shift 10 (1024 rows), and a million give 13, since 3 << 14
// exceeds the 32768 bits.
uint32_t RowShiftFor(uint32_t positions, uint32_t branches) {
    uint32_t shift = 0;
    while (branches != 0 && (uint64_t{branches} << (shift + 1)) <= kBlockBits &&
           (uint64_t{1} << shift) < positions)
        ++shift;
    return shift;
}

constexpr uint32_t kNoBlock = UINT32_MAX;

} // namespace

// Each member is computed from those declared before it. An inline record starts with block 0 as
// the last used, so Enter never needs BlockOf.
EnteredRecord::EnteredRecord(uint32_t positions, uint32_t branches)
    : branches_(branches), rowShift_(RowShiftFor(positions, branches)),
      rowMask_((1u << rowShift_) - 1),
      wordsPerBlock_(static_cast<uint32_t>(((uint64_t{branches} << rowShift_) + 31) / 32)),
      inline_(wordsPerBlock_ <= kInlineWords && (uint64_t{1} << rowShift_) >= positions),
      lastIndex_(inline_ ? 0 : kNoBlock), lastBlock_(inline_ ? inlineBlock_ : nullptr) {}

// The inline block is the only one and is never given up.
uint32_t* EnteredRecord::MadeBlock(uint32_t index) const {
    if (inline_)
        return index == 0 ? const_cast<uint32_t*>(inlineBlock_) : nullptr;
    return index < blocks_.size() ? blocks_[index].get() : nullptr;
}

uint32_t* EnteredRecord::BlockOf(uint32_t index) {
    if (index >= blocks_.size())
        blocks_.resize(static_cast<size_t>(index) + 1);
    std::unique_ptr<uint32_t[]>& block = blocks_[index];
    // The trailing parentheses zero the words: a new block has no pair entered.
    if (!block)
        block.reset(new uint32_t[wordsPerBlock_]());
    lastIndex_ = index;
    lastBlock_ = block.get();
    return lastBlock_;
}

void EnteredRecord::DropBlocks(uint32_t end) {
    if (inline_)
        return;
    for (; dropped_ < end && dropped_ < blocks_.size(); ++dropped_)
        blocks_[dropped_].reset();
    // Without this, Enter would write through lastBlock_ into a freed block.
    if (lastIndex_ < end)
        lastIndex_ = kNoBlock;
}

// Clears single bits up to a word boundary, then whole words, then the remaining bits: with 3
// branches, rows 10 to 25 are bits 30 to 77, so only word 1 is cleared whole.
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
    const uint32_t firstIndex = first >> rowShift_;
    const uint32_t lastIndex = last >> rowShift_;
    for (uint32_t index = firstIndex; index <= lastIndex; ++index) {
        if (uint32_t* block = MadeBlock(index)) // a block never made holds nothing
            ClearRows(block, index == firstIndex ? first & rowMask_ : 0,
                      index == lastIndex ? last & rowMask_ : rowMask_);
        else if (index >= blocks_.size())
            return;
    }
}
