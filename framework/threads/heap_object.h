#pragma once
// Framework objects made on the heap live in StringHeap, whatever the
// calling thread's current heap, and `delete` gives them back to it.

#include "framework/memory/heap.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

struct TStringHeapObject {
    static void* operator new(std::size_t size) {
        void* block = StringHeap.Allocate(static_cast<uint32_t>(size));
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block) noexcept { FreeBlock(block); }
};

// A new T in StringHeap, or null when the heap yields nothing after its own
// exhaustion handling (which may raise instead).
template <typename T, typename... Args> T* NewInStringHeapOrNull(Args&&... args) {
    void* block = StringHeap.Allocate(sizeof(T));
    if (!block)
        return nullptr;
    try {
        return ::new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        FreeBlock(block);
        throw;
    }
}
