#pragma once
// The nodes of a writing binary tree by parent and stored name, the first
// made of each, so that OpenNode finds an existing child without walking
// every sibling. An open-addressing table of record offsets: a lookup hashes
// the name once and compares it with the records it lands on, and adding a
// node allocates nothing but the table's own growth.
//
// The table is made at the first lookup: a tree built by appending alone (as
// the XML reader builds one) only notes the offsets of its nodes.

#include <cstdint>
#include <vector>

class TNodeIndex {
public:
    void Clear();
    // The node under `parent` stored as the `length` bytes of `name`, 0 for
    // none, in the tree held by `buffer`.
    uint32_t Find(const char* buffer, uint32_t parent, const char* name, uint32_t length);
    // Records the node just appended at `offset`, child of `parent`, unless
    // one of the same name is recorded already.
    void Add(const char* buffer, uint32_t parent, const char* name, uint32_t length,
             uint32_t offset);

private:
    struct Slot {
        uint32_t hash;
        uint32_t offset; // 0: empty (the root is nobody's child)
    };

    static bool IsNode(const char* buffer, uint32_t offset, uint32_t parent, const char* name,
                       uint32_t length);
    void Insert(const char* buffer, uint32_t parent, const char* name, uint32_t length,
                uint32_t offset);
    void MakeTable(const char* buffer);
    void Grow();

    std::vector<Slot> slots_;
    uint32_t count_ = 0;
    bool made_ = false;
    std::vector<uint32_t> noted_; // nodes appended before the table was made
};
