/*
 * Finds a node by parent and name with a linear-probing hash table whose slots hold a hash and a
 * record offset, while the names themselves are read from the tree's buffer. Until the first Find,
 * Add just collects offsets; that Find inserts them, and later Adds go straight to the table.
 * Since offsets and not pointers are kept, the buffer may move between calls, but each call must
 * pass the current start of the same tree. Clear has to run before the index serves another tree.
 */
#include "framework/stream/node_index.h"

#include "framework/stream/tree_records.h"

#include <cstring>

using namespace tree_record;

namespace {

// A power of two, which doubling preserves, so that size - 1 masks a hash to a slot.
constexpr uint32_t kFirstSlots = 64;

} // namespace

void TNodeIndex::Clear() {
    slots_.clear();
    count_ = 0;
    made_ = false;
    noted_.clear();
}

// The nodes noted so far, in the order they were made, so that the first of
// each name is the one kept.
void TNodeIndex::MakeTable(const char* buffer) {
    made_ = true;
    for (uint32_t offset : noted_) {
        const char* record = buffer + offset;
        const char* name = record + kNodeHeader;
        Insert(buffer, ReadWord(record + kParent), name, static_cast<uint32_t>(std::strlen(name)),
               offset);
    }
    noted_.clear();
    noted_.shrink_to_fit();
}

bool TNodeIndex::IsNode(const char* buffer, uint32_t offset, uint32_t parent, const char* name,
                        uint32_t length) {
    const char* record = buffer + offset;
    // The zero after the compared bytes must match too, or "ab" would be found in a stored "abc".
    return ReadWord(record + kParent) == parent &&
           std::memcmp(record + kNodeHeader, name, length) == 0 &&
           record[kNodeHeader + length] == 0;
}

uint32_t TNodeIndex::Find(const char* buffer, uint32_t parent, const char* name, uint32_t length) {
    if (!made_)
        MakeTable(buffer);
    // With no slots the mask would wrap to all ones and the probe would index an empty vector.
    if (slots_.empty())
        return 0;
    uint32_t hash = StoredNameHash(name, length, parent);
    uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    // Ends because Insert keeps at least half of the slots empty.
    for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.offset == 0)
            return 0;
        if (slot.hash == hash && IsNode(buffer, slot.offset, parent, name, length))
            return slot.offset;
    }
}

void TNodeIndex::Add(const char* buffer, uint32_t parent, const char* name, uint32_t length,
                     uint32_t offset) {
    if (made_)
        Insert(buffer, parent, name, length, offset);
    else
        noted_.push_back(offset);
}

void TNodeIndex::Insert(const char* buffer, uint32_t parent, const char* name, uint32_t length,
                        uint32_t offset) {
    // With 64 slots, the entry after the 32nd first doubles them to 128.
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    uint32_t hash = StoredNameHash(name, length, parent);
    uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    uint32_t at = hash & mask;
    for (; slots_[at].offset != 0; at = (at + 1) & mask)
        if (slots_[at].hash == hash && IsNode(buffer, slots_[at].offset, parent, name, length))
            return;
    slots_[at] = {hash, offset};
    ++count_;
}

// Twice the slots, each entry moved by its kept hash.
void TNodeIndex::Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{0, 0});
    uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    for (const Slot& slot : old) {
        if (slot.offset == 0)
            continue;
        // Entries already differ in parent or name, so moving them needs no comparison and no
        // buffer.
        uint32_t at = slot.hash & mask;
        while (slots_[at].offset != 0)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}
