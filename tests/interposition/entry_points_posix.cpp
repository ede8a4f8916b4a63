// The C library's allocation entry points, and what its allocator holds
// (its own report over every arena).

#include "entry_point_cases.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <string>

namespace {

struct alignas(64) CacheLine {
    unsigned char bytes[64];
};

bool MallocRound(size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    bool ok =
        block && Holds(block, size, 0x5A) && InHeaps(block) && malloc_usable_size(block) == size;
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

bool StrdupRound(size_t) {
    char* copy = strdup("interposed");
    const bool ok = InHeaps(copy) && std::strcmp(copy, "interposed") == 0;
    std::free(copy);
    return ok;
}

bool NewRound(size_t size) {
    auto* text = new std::string(size, 'x');
    const bool ok = InHeaps(text) && InHeaps(text->data());
    delete text;
    return ok;
}

bool AlignedNewRound(size_t size) {
    auto* lines = new CacheLine[size / 64 + 1];
    const bool ok = InHeaps(lines) && AlignedTo(lines, 64) && Holds(lines, size, 0x11);
    delete[] lines;
    auto* line = new CacheLine;
    const bool single = InHeaps(line) && AlignedTo(line, 64);
    delete line;
    return ok && single;
}

// An aligned block keeps its size, grows by realloc with its contents, and
// goes back through free.
bool Aligned(void* block, size_t alignment, size_t size) {
    bool ok = InHeaps(block) && AlignedTo(block, alignment) && malloc_usable_size(block) == size &&
              Holds(block, size, 0x3C);
    void* grown = std::realloc(block, size * 2 + 1);
    ok = ok && InHeaps(grown) && static_cast<unsigned char*>(grown)[size - 1] == 0x3C;
    std::free(grown ? grown : block);
    return ok;
}

bool PosixMemalignRound(size_t size) {
    void* block = nullptr;
    const size_t alignment = size_t{16} << (size % 8);
    return posix_memalign(&block, alignment, size) == 0 && Aligned(block, alignment, size);
}

bool AlignedAllocRound(size_t size) {
    return Aligned(aligned_alloc(64, size), 64, size);
}

bool MemalignRound(size_t size) {
    return Aligned(memalign(32, size), 32, size);
}

bool VallocRound(size_t size) {
    return Aligned(valloc(size), 4096, size);
}

bool PvallocRound(size_t size) {
    return Aligned(pvalloc(size), 4096, (size + 4095) & ~size_t{4095});
}

// malloc_info's totals over every arena: the memory taken from the system
// (arenas and mapped blocks) less what lies free in the arenas.
size_t Total(const char* report, const char* opening) {
    const char* at = nullptr;
    for (const char* found = report; (found = std::strstr(found, opening)); ++found)
        at = found;
    unsigned long size = 0;
    if (at)
        std::sscanf(std::strstr(at, "size=\"") + 6, "%lu", &size);
    return size;
}

// The stream's buffer comes from the run time's own allocation (and, here, the stream itself).
bool StreamRound(size_t size) {
    FILE* stream = std::fopen("/dev/null", "w");
    const bool ok = InHeaps(stream) && std::fprintf(stream, "%zu", size) > 0;
    if (stream)
        std::fclose(stream);
    return ok;
}

} // namespace

const EntryPointCase kEntryPointCases[] = {
    {"malloc, realloc, malloc_usable_size", MallocRound},
    {"calloc", CallocRound},
    {"strdup", StrdupRound},
    {"operator new", NewRound},
    {"aligned operator new", AlignedNewRound},
    {"posix_memalign", PosixMemalignRound},
    {"aligned_alloc", AlignedAllocRound},
    {"memalign", MemalignRound},
    {"valloc", VallocRound},
    {"pvalloc", PvallocRound},
    {"fopen, fprintf, fclose", StreamRound},
};
const size_t kEntryPointCaseCount = sizeof kEntryPointCases / sizeof kEntryPointCases[0];

size_t RuntimeAllocatorBytes() {
    char* report = nullptr;
    size_t length = 0;
    FILE* stream = open_memstream(&report, &length);
    malloc_info(0, stream);
    std::fclose(stream);
    const size_t held =
        Total(report, "<system type=\"current\"") + Total(report, "<total type=\"mmap\"") -
        Total(report, "<total type=\"fast\"") - Total(report, "<total type=\"rest\"");
    std::free(report);
    return held;
}
