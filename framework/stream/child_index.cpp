/*
 * Records a large node's child chain once, by position and by name, then answers name searches
 * from that record. Build follows the links as stored; Find turns the cursor into a starting
 * position and picks the nearest occurrence from there, wrapping to the first. True with `found` 0
 * is a firm no, while false leaves the caller to walk the chain.
 */
#include "framework/stream/child_index.h"

#include "framework/stream/tree_records.h"

#include <algorithm>
#include <cstring>

using namespace tree_record;

void TChildIndex::Build(const char* buffer, uint32_t size, uint32_t node, uint32_t firstChild) {
    auto children = std::make_unique<Children>();
    for (uint32_t offset = firstChild; offset != 0;) {
        RecordView record(buffer, size, offset);
        if (!record.HasHeader() || children->positionOf.count(offset))
            break;
        auto position = static_cast<uint32_t>(children->offsets.size());
        children->offsets.push_back(offset);
        children->positionOf.emplace(offset, position);
        const char* name = record.Name();
        // A name that reaches the buffer's end unterminated gets no name entry, but its child
        // keeps a position and can still be a cursor.
        const void* end = std::memchr(name, 0, buffer + size - name);
        if (end)
            children->positionsOf[std::string(name, static_cast<const char*>(end))].push_back(
                position);
        offset = record.Next();
    }
    nodes_[node] = std::move(children);
}

bool TChildIndex::Find(uint32_t node, const std::string& name, bool afterCursor, uint32_t cursor,
                       uint32_t& found) const {
    auto indexed = nodes_.find(node);
    if (indexed == nodes_.end())
        return false;
    const Children& children = *indexed->second;
    // The search starts after the cursor, or nowhere for cursor 0, and
    // wraps around to the first child once.
    uint32_t start = 0;
    if (afterCursor) {
        if (cursor == 0) {
            start = UINT32_MAX;
        } else {
            auto at = children.positionOf.find(cursor);
            if (at == children.positionOf.end())
                return false;
            start = at->second + 1;
        }
    }
    found = 0;
    auto named = children.positionsOf.find(name);
    if (named == children.positionsOf.end())
        return true;
    const std::vector<uint32_t>& positions = named->second;
    // Positions were added in ascending order, as the binary search needs. With {1, 4}, a cursor
    // at position 2 gives start 3 and finds 4; one at 4 wraps to 1.
    auto next = std::lower_bound(positions.begin(), positions.end(), start);
    found = children.offsets[next != positions.end() ? *next : positions.front()];
    return true;
}
