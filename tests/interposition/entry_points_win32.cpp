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
#include <new>
#include <string>

namespace {

struct alignas(64) CacheLine {
    unsigned char bytes[64];
};

bool MallocRound(size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    bool ok = block && Holds(block, size, 0x5A) && InHeaps(block) && _msize(block) == size;
    block = static_cast<unsigned char*>(std::realloc(block, size * 3));
    ok = ok && InHeaps(block) && block[0] == 0x5A && block[size - 1] == 0x5A;
    std::free(block);
    return ok;
}

bool CallocRound(size_t size) {
    auto* block = static_cast<unsigned char*>(std::calloc(size, 3));
    bool ok = InHeaps(block);
    for (size_t i = 0; ok && i < size * 3; ++i)
        ok = block[i] == 0;
    std::free(block);
    return ok;
}

bool DuplicateRound(size_t) {
    char* copy = _strdup("interposed");
    wchar_t* wide = _wcsdup(L"interposed");
    const bool ok = InHeaps(copy) && std::strcmp(copy, "interposed") == 0 && InHeaps(wide) &&
                    std::wcscmp(wide, L"interposed") == 0;
    std::free(copy);
    std::free(wide);
    return ok;
}

bool NewRound(size_t size) {
    auto* text = new std::string(size, 'x');
    auto* lines = new CacheLine[size / 64 + 1];
    const bool ok = InHeaps(text) && InHeaps(text->data()) && InHeaps(lines) &&
                    AlignedTo(lines, 64) && Holds(lines, size, 0x11);
    delete text;
    delete[] lines;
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

// The stream's buffer comes from the run time's own allocation.
bool StreamRound(size_t size) {
    FILE* stream = std::fopen("NUL", "w");
    const bool ok = stream != nullptr && std::fprintf(stream, "%zu", size) > 0;
    if (stream)
        std::fclose(stream);
    return ok;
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
