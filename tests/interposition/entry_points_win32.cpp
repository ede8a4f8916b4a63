// The run time's allocation entry points (those of msvcrt and the static
// ones of mingw-w64 over them), and what the run time's heap holds: the
// bytes of its blocks in use, by a walk over the heap.

#include "entry_point_cases.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <malloc.h>

namespace {

bool DuplicateRound(size_t) {
    char* copy = _strdup("interposed");
    wchar_t* wide = _wcsdup(L"interposed");
    const bool ok = InHeaps(copy) && std::strcmp(copy, "interposed") == 0 && InHeaps(wide) &&
                    std::wcscmp(wide, L"interposed") == 0;
    std::free(copy);
    std::free(wide);
    return ok;
}

// The run time's aligned blocks: aligned, grown with their contents, freed.
bool AlignedRound(size_t size) {
    void* block = _aligned_malloc(size, 64);
    bool ok = InHeaps(block) && AlignedTo(block, 64) && Holds(block, size, 0x3C);
    void* grown = _aligned_realloc(block, size * 2, 64);
    ok = ok && InHeaps(grown) && AlignedTo(grown, 64) &&
         static_cast<unsigned char*>(grown)[size - 1] == 0x3C;
    _aligned_free(grown ? grown : block);
    return ok;
}

bool AlignedOffsetRound(size_t size) {
    auto* block = static_cast<unsigned char*>(_aligned_offset_malloc(size + 4, 32, 4));
    bool ok = InHeaps(block) && AlignedTo(block + 4, 32) && Holds(block, size + 4, 0x2D);
    auto* grown = static_cast<unsigned char*>(_aligned_offset_realloc(block, size * 2, 32, 4));
    ok = ok && InHeaps(grown) && AlignedTo(grown + 4, 32) && grown[size - 1] == 0x2D;
    _aligned_free(grown ? grown : block);
    return ok;
}

bool MingwAlignedRound(size_t size) {
    void* block = __mingw_aligned_malloc(size, 128);
    bool ok = InHeaps(block) && AlignedTo(block, 128) && Holds(block, size, 0x4B);
    void* grown = __mingw_aligned_realloc(block, size * 2, 128);
    ok = ok && InHeaps(grown) && static_cast<unsigned char*>(grown)[size - 1] == 0x4B;
    __mingw_aligned_free(grown ? grown : block);
    return ok;
}

// _expand resizes a block where it stands or not at all; a shrink always
// stands.
bool ExpandRound(size_t size) {
    void* block = std::malloc(size);
    const size_t smaller = size / 2 + 1;
    const bool ok = InHeaps(block) && _expand(block, smaller) == block && _msize(block) == smaller;
    void* grown = _expand(block, size * 4);
    const bool stays = !grown || (grown == block && _msize(block) == size * 4);
    std::free(block);
    return ok && stays;
}

} // namespace

const EntryPointCase kEntryPointCases[] = {
    {"malloc, realloc, _msize", MallocRound},
    {"calloc", CallocRound},
    {"_strdup, _wcsdup", DuplicateRound},
    {"operator new, aligned operator new", NewRound},
    {"_aligned_malloc, _aligned_realloc, _aligned_free", AlignedRound},
    {"_aligned_offset_malloc, _aligned_offset_realloc", AlignedOffsetRound},
    {"__mingw_aligned_malloc, __mingw_aligned_realloc, __mingw_aligned_free", MingwAlignedRound},
    {"_expand", ExpandRound},
    {"fopen, fprintf, fclose", StreamRound},
};
const size_t kEntryPointCaseCount = sizeof kEntryPointCases / sizeof kEntryPointCases[0];

size_t RuntimeSizeOf(void* block) {
    return _msize(block);
}

const char kNullDevice[] = "NUL";

size_t RuntimeAllocatorBytes() {
    const HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    size_t used = 0;
    PROCESS_HEAP_ENTRY entry = {};
    HeapLock(heap);
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            used += entry.cbData;
    HeapUnlock(heap);
    return used;
}
