#pragma once
// The record of (position, branch) pairs that a backtracking matcher has
// entered: one bit per pair, kept in blocks of whole positions that are made
// when a pair in them is first entered. The record never holds more than one
// bit per pair of the positions reached (rounded up to a block), and a
// search that reaches few positions of a long text pays for those alone. No
// pair is ever entered twice, which bounds the matcher's work by the number
// of pairs.

#include <cstdint>
#include <memory>
#include <vector>

class EnteredRecord {
public:
    // Pairs of `positions` positions and `branches` branches.
    EnteredRecord(uint32_t positions, uint32_t branches);

    // Whether the pair was entered before; it is entered from now on.
    bool Enter(uint32_t position, uint32_t branch);
    // Forgets the pairs at the positions from `first` to `last`; those
    // before `first` go too (no later search goes back to them).
    void Forget(uint32_t first, uint32_t last);
    // Gives up the blocks that lie wholly before `position`.
    void DropBefore(uint32_t position);

private:
    uint32_t* BlockOf(uint32_t position);
    void ClearRows(uint32_t* block, uint32_t firstRow, uint32_t lastRow) const;

    uint32_t branches_;
    uint32_t rowShift_; // a block holds 1 << rowShift_ positions
    uint32_t wordsPerBlock_;
    uint32_t dropped_ = 0;                            // blocks before this one have been given up
    std::vector<std::unique_ptr<uint32_t[]>> blocks_; // by position >> rowShift_, or null
};
