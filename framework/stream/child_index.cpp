#include "framework/stream/child_index.h"

#include "framework/stream/tree_records.h"

#include <algorithm>
#include <cstring>
#include <numeric>

using namespace tree_record;

namespace {

constexpr uint32_t kUnterminated = UINT32_MAX;

// Slots for `count` entries, a power of two at most half full.
uint32_t SlotsFor(size_t count) {
    uint32_t slots = 16;
    while (slots < count * 2)
        slots *= 2;
    return slots;
}

uint32_t OffsetHash(uint32_t offset) {
    return (offset >> 2) * 2654435761u;
}

} // namespace

// False when the offset is there already: the chain has come round.
bool TChildIndex::AddPosition(Children& children, uint32_t offset, uint32_t position) {
    uint32_t mask = static_cast<uint32_t>(children.positionSlots.size()) - 1;
    for (uint32_t at = OffsetHash(offset) & mask;; at = (at + 1) & mask) {
        uint32_t entry = children.positionSlots[at];
        if (entry == 0) {
            children.positionSlots[at] = position + 1;
            return true;
        }
        if (children.offsets[entry - 1] == offset)
            return false;
    }
}

int32_t TChildIndex::Children::PositionOf(uint32_t offset) const {
    if (rising) {
        auto at = std::lower_bound(offsets.begin(), offsets.end(), offset);
        return at != offsets.end() && *at == offset ? static_cast<int32_t>(at - offsets.begin())
                                                    : -1;
    }
    uint32_t mask = static_cast<uint32_t>(positionSlots.size()) - 1;
    for (uint32_t at = OffsetHash(offset) & mask;; at = (at + 1) & mask) {
        uint32_t entry = positionSlots[at];
        if (entry == 0)
            return -1;
        if (offsets[entry - 1] == offset)
            return static_cast<int32_t>(entry - 1);
    }
}

const TChildIndex::NameRun* TChildIndex::Children::RunOf(const char* buffer, const char* name,
                                                         uint32_t length) const {
    uint32_t hash = StoredNameHash(name, length, 0);
    uint32_t mask = static_cast<uint32_t>(runs.size()) - 1;
    for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
        const NameRun& run = runs[at];
        if (run.count == 0)
            return nullptr;
        uint32_t first = grouped[run.start];
        if (run.hash == hash && NameAtIs(buffer, *this, first, name, length))
            return &run;
    }
}

// Each name's run: counted in a first pass, then filled in sibling order.
void TChildIndex::GroupNames(const char* buffer, Children& children) {
    size_t count = children.offsets.size();
    children.runs.assign(SlotsFor(count), NameRun());
    std::vector<uint32_t> runOf(count, UINT32_MAX);
    bool unique = true;
    size_t named = 0;
    uint32_t mask = static_cast<uint32_t>(children.runs.size()) - 1;
    for (uint32_t position = 0; position < count; ++position) {
        uint32_t length = children.nameLengths[position];
        if (length == kUnterminated)
            continue;
        const char* name = buffer + children.nameOffsets[position];
        uint32_t hash = StoredNameHash(name, length, 0);
        uint32_t at = hash & mask;
        for (;; at = (at + 1) & mask) {
            NameRun& run = children.runs[at];
            if (run.count == 0) {
                run.hash = hash;
                run.start = position; // the first member until the runs are laid out
                break;
            }
            uint32_t first = run.start;
            if (run.hash == hash && NameAtIs(buffer, children, first, name, length))
                break;
        }
        if (++children.runs[at].count > 1)
            unique = false;
        runOf[position] = at;
        ++named;
    }
    // Every name once: each run is its only member, at its own position.
    if (unique && named == count) {
        children.namesUnique = true;
        children.grouped.resize(count);
        std::iota(children.grouped.begin(), children.grouped.end(), 0u);
        return;
    }
    // Lay the runs out in the order of their first members, then fill them.
    std::vector<uint32_t> filled(children.runs.size(), 0);
    uint32_t next = 0;
    for (uint32_t position = 0; position < count; ++position) {
        if (runOf[position] == UINT32_MAX)
            continue;
        NameRun& run = children.runs[runOf[position]];
        if (filled[runOf[position]] == 0 && run.start == position) {
            run.start = next;
            next += run.count;
        }
        ++filled[runOf[position]];
    }
    children.namesUnique =
        next == count && std::all_of(children.runs.begin(), children.runs.end(),
                                     [](const NameRun& run) { return run.count <= 1; });
    children.grouped.assign(next, 0);
    std::fill(filled.begin(), filled.end(), 0);
    for (uint32_t position = 0; position < count; ++position) {
        if (runOf[position] == UINT32_MAX)
            continue;
        const NameRun& run = children.runs[runOf[position]];
        children.grouped[run.start + filled[runOf[position]]++] = position;
    }
}

// Children in rising offsets, as a tree that was only appended to has
// them, cannot come round and are found by a binary search; the table of
// positions is made from the first child that lies before its elder
// sibling on, and grows with the chain.
void TChildIndex::Build(const char* buffer, uint32_t size, uint32_t node, uint32_t firstChild) {
    auto children = std::make_unique<Children>();
    for (uint32_t offset = firstChild; offset != 0;) {
        RecordView record(buffer, size, offset);
        if (!record.HasHeader())
            break;
        auto position = static_cast<uint32_t>(children->offsets.size());
        if (children->rising && position > 0 && offset <= children->offsets.back()) {
            children->rising = false;
            children->positionSlots.assign(SlotsFor(position + 1), 0);
            for (uint32_t i = 0; i < position; ++i)
                AddPosition(*children, children->offsets[i], i);
        }
        if (!children->rising && (position + 1) * 2 > children->positionSlots.size()) {
            children->positionSlots.assign(children->positionSlots.size() * 2, 0);
            for (uint32_t i = 0; i < position; ++i)
                AddPosition(*children, children->offsets[i], i);
        }
        children->offsets.push_back(offset);
        if (!children->rising && !AddPosition(*children, offset, position)) {
            children->offsets.pop_back();
            break;
        }
        const char* name = record.Name();
        const void* end = std::memchr(name, 0, buffer + size - name);
        children->nameOffsets.push_back(static_cast<uint32_t>(name - buffer));
        children->nameLengths.push_back(
            end ? static_cast<uint32_t>(static_cast<const char*>(end) - name) : kUnterminated);
        offset = record.Next();
    }
    GroupNames(buffer, *children);
    nodes_[node] = std::move(children);
    mayHave_ |= BitOf(node);
    last_ = nullptr;
}

const TChildIndex::Children* TChildIndex::IndexOf(uint32_t node) const {
    if (last_ && lastNode_ == node)
        return last_;
    if (!MayHave(node))
        return nullptr;
    auto indexed = nodes_.find(node);
    if (indexed == nodes_.end())
        return nullptr;
    lastNode_ = node;
    last_ = indexed->second.get();
    return last_;
}

bool TChildIndex::Find(const char* buffer, uint32_t node, const char* name, uint32_t length,
                       bool afterCursor, uint32_t cursor, uint32_t& found) const {
    const Children* index = IndexOf(node);
    if (!index)
        return false;
    const Children& children = *index;
    // The search starts after the cursor, or nowhere for cursor 0, and
    // wraps around to the first child once.
    uint32_t start = 0;
    if (afterCursor) {
        if (cursor == 0) {
            start = UINT32_MAX;
        } else {
            int32_t at = children.PositionOf(cursor);
            if (at < 0)
                return false;
            start = static_cast<uint32_t>(at) + 1;
        }
    }
    uint32_t following = children.lastFound + 1;
    if (children.namesUnique && following < children.offsets.size() &&
        NameAtIs(buffer, children, following, name, length)) {
        children.lastFound = following;
        found = children.offsets[following];
        return true;
    }
    found = 0;
    const NameRun* run = children.RunOf(buffer, name, length);
    if (!run)
        return true;
    const uint32_t* first = children.grouped.data() + run->start;
    const uint32_t* last = first + run->count;
    const uint32_t* next = run->count == 1 ? first : std::lower_bound(first, last, start);
    children.lastFound = next != last && *next >= start ? *next : *first;
    found = children.offsets[children.lastFound];
    return true;
}

bool TChildIndex::NameAtIs(const char* buffer, const Children& children, uint32_t position,
                           const char* name, uint32_t length) {
    return children.nameLengths[position] == length &&
           std::memcmp(buffer + children.nameOffsets[position], name, length) == 0;
}
