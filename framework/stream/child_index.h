#pragma once
// An index of the children of the tree's large nodes, so that a search by
// name in a node of many children does not walk them all. A node gets one
// after a search in it walked more than kIndexAfterSteps siblings; it holds
// the node's children in their sibling order, and for each stored name where
// it occurs. A write under the node drops its index.
//
// The chain is read as a search reads it: it ends at a record that does not
// lie inside the buffer, and at the first record seen twice (a cycle).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TChildIndex {
public:
    static constexpr uint32_t kIndexAfterSteps = 64;

    void Clear() { nodes_.clear(); }
    void Drop(uint32_t node) { nodes_.erase(node); }
    bool Has(uint32_t node) const { return nodes_.count(node) != 0; }
    void Build(const char* buffer, uint32_t size, uint32_t node, uint32_t firstChild);

    // The first child named `name` at or after the one following `cursor` in
    // sibling order, else the first of that name from the start; 0 for none.
    // With `afterCursor` false the search starts at the first child. False
    // when the node has no index or the cursor is not one of its children.
    bool Find(uint32_t node, const std::string& name, bool afterCursor, uint32_t cursor,
              uint32_t& found) const;

private:
    struct Children {
        std::vector<uint32_t> offsets;
        std::unordered_map<uint32_t, uint32_t> positionOf;
        std::unordered_map<std::string, std::vector<uint32_t>> positionsOf;
    };

    std::unordered_map<uint32_t, std::unique_ptr<Children>> nodes_;
};
