#include "framework/memory/heap_base.h"

#include "framework/memory/heap.h"
#include "framework/memory/heap_list.h"
#include "framework/memory/heap_memory.h"
#include "framework/memory/ownership_map.h"
#include "framework/platform/virtual_memory.h"

namespace {

// The stack test: the object and a local of this function lie in the same
// allocation of the system.
bool OnCallingThreadStack(const void* object) {
    volatile int local = 0;
    platform::AddressRegion objectRegion, stackRegion;
    return platform::QueryAddressRegion(object, &objectRegion) &&
           platform::QueryAddressRegion(const_cast<int*>(&local), &stackRegion) &&
           objectRegion.allocationBase == stackRegion.allocationBase;
}

// A heap object that is neither inside a heap's reservation nor on the
// calling thread's stack is taken to be in static storage.
bool InStaticStorage(const void* object) {
    return !IsHeapAddress(object) && !OnCallingThreadStack(object);
}

} // namespace

NH_AHeap::NH_AHeap() {
    KeepHeapStorage(this);
    lock_.word = 0;
    lock_.owner = 0;
    lock_.count = 0;
}

NH_AHeap::~NH_AHeap() {
    if (!(flags_ & HeapStatic))
        NH_AHeap::ReleaseAll();
    locking_ = 0;
    KeepHeapStorage(this);
}

uint32_t NH_AHeap::Flags() const {
    return flags_;
}

void* NH_AHeap::operator new(size_t size) {
    return TStringHeapObject::operator new(size);
}

void NH_AHeap::operator delete(void* object) {
    TStringHeapObject::operator delete(object);
}

bool NH_AHeap::Initialise(uint32_t flags, bool lazy) {
    const bool isStatic = InStaticStorage(this);
    if (isStatic && initialised_ != 0) {
        Adjust(flags);
        return false;
    }
    flags_ = flags | (lazy ? HeapLocked | HeapZeroFill : 0) | (isStatic ? HeapStatic : 0);
    locking_ = flags_ & HeapLocked;
    neverFree_ = flags_ & HeapNeverFree;
    chunks_ = nullptr;
    ReadHeapGeometry();
    platform::AtomicStore(&initialised_, 1);
    return true;
}

// A heap started lazily keeps everything it allocated; its constructor only
// takes away what it did not ask for and adds never-free.
void NH_AHeap::Adjust(uint32_t flags) {
    if (this != &DefaultHeap && !(flags & HeapLocked) && locking_) {
        flags_ &= ~HeapLocked;
        locking_ = 0;
    }
    if (!(flags & HeapZeroFill))
        flags_ &= ~HeapZeroFill;
    if (flags & HeapNeverFree) {
        flags_ |= HeapNeverFree;
        neverFree_ = 1;
    }
}

ChunkHeader* NH_AHeap::MakeChunk() {
    const bool uncached = flags_ & HeapUncached;
    void* base = ReserveSpace(Granularity(), uncached);
    if (!base)
        return nullptr;
    if (!CommitSpace(base, PageSize(), uncached)) {
        ReleaseSpace(base, 0, Granularity());
        return nullptr;
    }
    auto* chunk = static_cast<ChunkHeader*>(base);
    chunk->remaining = PageSize() - sizeof(ChunkHeader);
    chunk->commitEnd = AddressOf(base) + PageSize();
    chunk->reservationEnd = AddressOf(base) + Granularity();
    chunk->liveCount = 0;
    chunk->arena = nullptr;
    chunk->heap = this;
    PushFront(chunks_, chunk);
    return chunk;
}

void NH_AHeap::ReleaseChunkSpace(ChunkHeader* chunk) {
    const uintptr_t start = AddressOf(chunk);
    ReleaseSpace(chunk, static_cast<uint32_t>(chunk->commitEnd - start),
                 static_cast<uint32_t>(chunk->reservationEnd - start));
}

void NH_AHeap::ReleaseChunk(ChunkHeader* chunk) {
    Unlink(chunks_, chunk);
    ReleaseChunkSpace(chunk);
}

void NH_AHeap::ReleaseAll() {
    Lock();
    while (ChunkHeader* chunk = chunks_) {
        chunks_ = chunk->next;
        ReleaseChunkSpace(chunk);
    }
    Unlock();
}
