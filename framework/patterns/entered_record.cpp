/*
 * Remembers pairs under the number position * branches + branch, in a bit table or an
 * open-addressing hash set. The constructor chooses once, and an empty bits_ means the hash set
 * from then on. Enter tests and marks in one step. The pairs of neighbouring positions have
 * consecutive numbers, so Forget can clear a range of positions as one run of keys.
 */
#include "framework/patterns/entered_record.h"

namespace {

// Largest bit table: 32 MiB. Beyond it the pairs entered are kept in a hash set.
constexpr uint64_t kLargestTableBits = uint64_t{1} << 28;
constexpr size_t kFirstCapacity = 64;

// The mask works only while the capacity is a power of two, which starting at 64 and doubling
// ensures.
size_t PlaceOf(uint64_t key, size_t capacity) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
}

} // namespace

EnteredRecord::EnteredRecord(uint32_t positions, uint32_t branches, Start start)
    : branches_(branches) {
    const uint64_t pairs = uint64_t{positions} * branches;
    if (start == kTableWhenSmall && pairs <= kLargestTableBits)
        bits_.assign(static_cast<size_t>((pairs + 31) / 32), 0);
}

bool EnteredRecord::Enter(uint32_t position, uint32_t branch) {
    const uint64_t key = Key(position, branch);
    if (bits_.empty())
        return EnterSparse(key);
    // Key 70 is bit 6 of word 2.
    uint32_t& word = bits_[static_cast<size_t>(key >> 5)];
    const uint32_t mask = 1u << (key & 31);
    const bool before = (word & mask) != 0;
    word |= mask;
    return before;
}

// The hash set is made at its first entry.
bool EnteredRecord::EnterSparse(uint64_t key) {
    // At most half the places are filled, so probing always reaches a free one. The 33rd key makes
    // 64 places grow to 128.
    if (2 * (used_ + 1) > keys_.size())
        Rehash(keys_.empty() ? kFirstCapacity : 2 * keys_.size(), 0);
    const size_t mask = keys_.size() - 1;
    for (size_t place = PlaceOf(key, keys_.size());; place = (place + 1) & mask) {
        if (keys_[place] == key + 1)
            return true;
        if (keys_[place] == 0) {
            keys_[place] = key + 1;
            ++used_;
            return false;
        }
    }
}

// Moves the pairs at positions from `keptFrom` on into a table of `capacity`
// places.
void EnteredRecord::Rehash(size_t capacity, uint32_t keptFrom) {
    std::vector<uint64_t> old(capacity, 0);
    old.swap(keys_);
    used_ = 0;
    const uint64_t firstKept = Key(keptFrom, 0);
    for (uint64_t stored : old) {
        if (stored == 0 || stored - 1 < firstKept)
            continue;
        const size_t mask = keys_.size() - 1;
        size_t place = PlaceOf(stored - 1, keys_.size());
        while (keys_[place] != 0)
            place = (place + 1) & mask;
        keys_[place] = stored;
        ++used_;
    }
}

void EnteredRecord::Forget(uint32_t first, uint32_t last) {
    if (bits_.empty()) {
        size_t capacity = kFirstCapacity;
        while (capacity < 2 * used_)
            capacity *= 2;
        // Single keys are not removed, since a gap would cut the probe chains running through it;
        // the table is rebuilt from the later positions.
        Rehash(capacity, last + 1);
        return;
    }
    uint64_t bit = Key(first, 0);
    const uint64_t end = Key(last + 1, 0);
    // Single bits up to a word boundary, then whole words, then the remaining bits: keys 30 to 99
    // clear bits 30 and 31, words 1 and 2, then bits 96 to 99.
    for (; bit < end && (bit & 31) != 0; ++bit)
        bits_[static_cast<size_t>(bit >> 5)] &= ~(1u << (bit & 31));
    for (; bit + 32 <= end; bit += 32)
        bits_[static_cast<size_t>(bit >> 5)] = 0;
    for (; bit < end; ++bit)
        bits_[static_cast<size_t>(bit >> 5)] &= ~(1u << (bit & 31));
}
