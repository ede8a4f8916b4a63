#pragma once
// An index of the children of the tree's large nodes, so that a search by
// name in a node of many children does not walk them all. A node gets one
// after a search in it walked more than kIndexAfterSteps siblings; it holds
// the node's children in their sibling order, and for each stored name where
// it occurs. A write under the node drops its index.
//
// The chain is read as a search reads it: it ends at a record that does not
// lie inside the buffer, and at the first record seen twice (a cycle).
//
// Both tables are open-addressing tables of 32-bit entries: the positions of
// the children by offset (where the offsets do not simply rise in sibling
// order; rising ones are found by a binary search), and per stored name its
// run in a list of positions grouped by name, in sibling order within each
// run.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TChildIndex {
public:
    static constexpr uint32_t kIndexAfterSteps = 64;

    void Clear() {
        nodes_.clear();
        mayHave_ = 0;
        last_ = nullptr;
    }
    void Drop(uint32_t node) {
        if (MayHave(node)) {
            nodes_.erase(node);
            last_ = nullptr;
        }
    }
    bool Has(uint32_t node) const { return MayHave(node) && nodes_.count(node) != 0; }
    void Build(const char* buffer, uint32_t size, uint32_t node, uint32_t firstChild);

    // The first child named by the `length` bytes of `name` at or after the
    // one following `cursor` in sibling order, else the first of that name
    // from the start; 0 for none. With `afterCursor` false the search starts
    // at the first child. False when the node has no index or the cursor is
    // not one of its children. Where every name occurs once, the sibling
    // after the last child found is tried first, so that reading in the
    // written order is one comparison per child whatever the cursor.
    bool Find(const char* buffer, uint32_t node, const char* name, uint32_t length,
              bool afterCursor, uint32_t cursor, uint32_t& found) const;

private:
    struct NameRun {
        uint32_t hash = 0;
        uint32_t start = 0; // in `grouped`
        uint32_t count = 0; // 0: empty slot
    };

    struct Children {
        int32_t PositionOf(uint32_t offset) const;
        const NameRun* RunOf(const char* buffer, const char* name, uint32_t length) const;

        std::vector<uint32_t> offsets;
        std::vector<uint32_t> nameOffsets;   // from the buffer start, per position
        std::vector<uint32_t> nameLengths;   // UINT32_MAX: not terminated inside the buffer
        bool rising = true;                  // offsets rise in sibling order
        std::vector<uint32_t> positionSlots; // unless rising: position + 1, 0: empty
        std::vector<NameRun> runs;
        std::vector<uint32_t> grouped;
        bool namesUnique = false;
        mutable uint32_t lastFound = UINT32_MAX; // position
    };

    static bool NameAtIs(const char* buffer, const Children& children, uint32_t position,
                         const char* name, uint32_t length);

    static bool AddPosition(Children& children, uint32_t offset, uint32_t position);
    static void GroupNames(const char* buffer, Children& children);

    // One bit per class of node offsets that some indexed node falls in: most
    // searches are in nodes without an index, and most of those are told so
    // here without a lookup.
    static uint32_t BitOf(uint32_t node) { return 1u << ((node >> 2) & 31); }
    bool MayHave(uint32_t node) const { return (mayHave_ & BitOf(node)) != 0; }

    const Children* IndexOf(uint32_t node) const;

    std::unordered_map<uint32_t, std::unique_ptr<Children>> nodes_;
    uint32_t mayHave_ = 0;
    // The node last searched through its index, found again without a
    // lookup: searches come in runs in one node.
    mutable uint32_t lastNode_ = 0;
    mutable const Children* last_ = nullptr;
};
