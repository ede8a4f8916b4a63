#pragma once
// The record of (position, branch) pairs that the backtracking engine has
// entered. It grows with the input: a bit table of every pair while that
// stays small, otherwise a hash set of the pairs entered so far, whose size
// follows the work done. Either way no pair is ever entered twice, which
// bounds the engine's work by the number of pairs.

#include <cstddef>
#include <cstdint>
#include <vector>

class EnteredRecord {
public:
    // `positions` x `branches` pairs are possible. A record for little work
    // over a large space starts as the hash set, whose cost follows the work
    // instead of the space.
    enum Start { kTableWhenSmall, kPlacesEntered };
    EnteredRecord(uint32_t positions, uint32_t branches, Start start = kTableWhenSmall);

    // Whether the pair was entered before; it is entered from now on.
    bool Enter(uint32_t position, uint32_t branch);
    // Forgets the pairs at the positions from `first` to `last`; those
    // before `first` may go too (no later attempt goes back to them).
    void Forget(uint32_t first, uint32_t last);

private:
    uint64_t Key(uint32_t position, uint32_t branch) const {
        return uint64_t{position} * branches_ + branch;
    }
    bool EnterSparse(uint64_t key);
    void Rehash(size_t capacity, uint32_t keptFrom);

    uint32_t branches_;
    std::vector<uint32_t> bits_; // the bit table, or empty
    std::vector<uint64_t> keys_; // the hash set: key + 1, 0 for a free place
    size_t used_ = 0;
};
