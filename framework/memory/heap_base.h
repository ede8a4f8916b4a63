#pragma once
// NH_AHeap: what every framework heap shares: the flags, the heap's own lock,
// the chunk list and the initialisation that lets a heap in static storage
// serve allocations before its constructor has run.

#include "framework/memory/chunk.h"
#include "framework/memory/heap_lock.h"

#include <cstddef>
#include <cstdint>

// The flags word.
constexpr uint32_t HeapLocked = 0x1;        // operations hold the heap's own lock
constexpr uint32_t HeapZeroFill = 0x2;      // allocations and growth read as zeros
constexpr uint32_t HeapNeverFree = 0x4;     // FreeBlock leaves the heap's blocks alone
constexpr uint32_t HeapNoNewHandler = 0x10; // running out of memory consults no new handler
constexpr uint32_t HeapUncached = 0x20;     // address space is uncached
constexpr uint32_t HeapGeneralMark = 0x20000000;
constexpr uint32_t HeapStatic = 0x80000000; // in static storage: keeps its memory when destroyed

class NH_AHeap {
public:
    // Gives all address space of the heap back; the heap stays usable.
    virtual void ReleaseAll();
    virtual ~NH_AHeap();

    NH_AHeap(const NH_AHeap&) = delete;
    NH_AHeap& operator=(const NH_AHeap&) = delete;

    // Heap objects made with new live in StringHeap, like other framework
    // objects (TStringHeapObject), and go back through FreeBlock.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* object);
    static void operator delete(void*, void*) {}

    uint32_t Flags() const;
    // The newest chunk, from which new slots are carved; null before the first.
    const ChunkHeader* CurrentChunk() const { return chunks_; }

protected:
    NH_AHeap();

    // Makes the heap ready; true when it ran fresh, false when it only
    // adjusted a heap in static storage that was started before.
    bool Initialise(uint32_t flags, bool lazy);

    void Lock() {
        if (locking_)
            lock_.Acquire();
    }
    void Unlock() {
        if (locking_)
            lock_.Release();
    }

    // The exhaustion procedure, entered holding the heap's lock: true to try
    // again (the lock held again), false to give up (the lock given up).
    bool OutOfMemory();
    // Whether the new handler may be asked at all.
    bool HandlerMayRun() const;

    ChunkHeader* MakeChunk();
    void ReleaseChunk(ChunkHeader* chunk);
    // Gives a chunk that is on no list back to the platform.
    static void ReleaseChunkSpace(ChunkHeader* chunk);

    ChunkHeader* chunks_;
    uint32_t neverFree_;
    uint32_t flags_;
    uint32_t initialised_;
    uint32_t locking_;
    NH_Lock lock_;

private:
    void Adjust(uint32_t flags);
};

// Tells the compiler that a heap's storage holds values from outside the
// object's lifetime: a heap in static storage may have been started before
// its constructor, which then only adjusts it, and it stays usable after its
// destructor.
inline void KeepHeapStorage(const void* heap) {
    asm volatile("" : : "r"(heap) : "memory");
}
