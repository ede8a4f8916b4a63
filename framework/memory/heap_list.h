#pragma once
// The heaps' doubly linked lists: chunks, regions, free slots, free and
// allocated large blocks. Each starts at a head pointer, new nodes go to the
// front, and a node without a previous one is the head.

#include "framework/memory/region.h"

// Where a node keeps its links: its `next` and `previous`, or for a free large
// block its free-list links.
template <typename Node> struct HeapListLinks {
    static Node*& Next(Node* node) { return node->next; }
    static Node*& Previous(Node* node) { return node->previous; }
};

template <> struct HeapListLinks<LargeBlock> {
    static LargeBlock*& Next(LargeBlock* node) { return node->links.next; }
    static LargeBlock*& Previous(LargeBlock* node) { return node->links.previous; }
};

template <typename Node> void PushFront(Node*& head, Node* node) {
    using Links = HeapListLinks<Node>;
    Links::Next(node) = head;
    Links::Previous(node) = nullptr;
    if (head)
        Links::Previous(head) = node;
    head = node;
}

template <typename Node> void Unlink(Node*& head, Node* node) {
    using Links = HeapListLinks<Node>;
    if (Links::Previous(node))
        Links::Next(Links::Previous(node)) = Links::Next(node);
    else
        head = Links::Next(node);
    if (Links::Next(node))
        Links::Previous(Links::Next(node)) = Links::Previous(node);
}

// Takes the head off a list that is not empty.
template <typename Node> void PopFront(Node*& head) {
    using Links = HeapListLinks<Node>;
    head = Links::Next(head);
    if (head)
        Links::Previous(head) = nullptr;
}
