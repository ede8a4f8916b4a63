#pragma once
// What an allocation that cannot be served does, and the helpers through which
// framework code allocates.
//
// The heaps' own entry points (NH_Heap::Allocate, Reallocate and GrowBy) keep
// their results: when the platform refuses address space they run the
// exhaustion procedure, whose new handler may make memory available (the heap
// tries again) or raise; when there is no handler to ask (none installed, a
// heap with HeapNoNewHandler, an exception already propagating on the thread)
// they give up and return null.
//
// Everything built on the heaps (strings, sequences, lists, framework objects,
// error records) gets memory or an exception, never a null block: the
// framework's "Out of memory" TException when its handler ran, std::bad_alloc
// when the heap gave up without one. A growth that is refused leaves the
// object it was to grow as it was. Only the routed C entry points (malloc,
// calloc, realloc and the like, routing.h) turn a failure into null.

#include "framework/memory/heap.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// A block of `heap` with room for `size` bytes; raises when there is none.
void* AllocateMemory(NH_Heap& heap, uint32_t size);

// The block resized (in place or moved); raises when there is no room, the
// block then being untouched.
void* ReallocateMemory(NH_Heap& heap, void* block, uint32_t size);

// Bytes for `count` items of `itemBytes` each and `extraBytes` more, computed
// without overflow: a total beyond 32 bits becomes a size no heap can give,
// which the heap then refuses like any other request it cannot serve.
uint32_t CheckedSize(uint64_t count, uint32_t itemBytes, uint32_t extraBytes = 0);

// The one operator new and delete of framework objects: their blocks are in
// StringHeap, whatever the calling thread's current heap, and `delete` gives
// them back through FreeBlock.
struct TStringHeapObject {
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
};

// A new T in StringHeap for a type that does not derive from
// TStringHeapObject; freed with `FreeBlock` after its destructor has run.
template <typename T, typename... Args> T* NewInStringHeap(Args&&... args) {
    void* block = TStringHeapObject::operator new(sizeof(T));
    try {
        return ::new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        FreeBlock(block);
        throw;
    }
}
