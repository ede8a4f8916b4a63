#pragma once
// The record of (position, branch) pairs that a backtracking matcher has
// entered: one bit per pair, kept in blocks of whole positions that are made
// when a pair in them is first entered (a record small enough lives in the
// object itself). The record never holds more than one bit per pair of the
// positions reached (rounded up to a block), and a search that reaches few
// positions of a long text pays for those alone. No pair is ever entered
// twice, which bounds the matcher's work by the number of pairs.

#include <cstdint>
#include <memory>
#include <vector>

class EnteredRecord {
public:
    // Pairs of `positions` positions and `branches` branches.
    EnteredRecord(uint32_t positions, uint32_t branches);
    EnteredRecord(const EnteredRecord&) = delete;
    EnteredRecord& operator=(const EnteredRecord&) = delete;

    // Whether the pair was entered before; it is entered from now on.
    bool Enter(uint32_t position, uint32_t branch) {
        const uint32_t index = position >> rowShift_;
        uint32_t* block = index == lastIndex_ ? lastBlock_ : BlockOf(index);
        const uint32_t bit = (position & rowMask_) * branches_ + branch;
        uint32_t& word = block[bit >> 5];
        const uint32_t mask = 1u << (bit & 31);
        const bool before = (word & mask) != 0;
        word |= mask;
        return before;
    }
    // Forgets the pairs at the positions from `first` to `last`; those
    // before `first` go too (no later search goes back to them).
    void Forget(uint32_t first, uint32_t last);
    // Gives up the blocks that lie wholly before `position`.
    void DropBefore(uint32_t position) {
        if ((position >> rowShift_) > dropped_)
            DropBlocks(position >> rowShift_);
    }

private:
    // Records of up to this many bits need no block of their own.
    static constexpr uint32_t kInlineWords = 32;

    uint32_t* BlockOf(uint32_t index);
    uint32_t* MadeBlock(uint32_t index) const;
    void DropBlocks(uint32_t end);
    void ClearRows(uint32_t* block, uint32_t firstRow, uint32_t lastRow) const;

    uint32_t branches_;
    uint32_t rowShift_; // a block holds 1 << rowShift_ positions
    uint32_t rowMask_;
    uint32_t wordsPerBlock_;
    bool inline_;          // the one block is inlineBlock_
    uint32_t dropped_ = 0; // blocks before this one have been given up
    uint32_t lastIndex_;   // the block last used, at lastBlock_
    uint32_t* lastBlock_ = nullptr;
    std::vector<std::unique_ptr<uint32_t[]>> blocks_; // by position >> rowShift_, or null
    uint32_t inlineBlock_[kInlineWords] = {};
};
