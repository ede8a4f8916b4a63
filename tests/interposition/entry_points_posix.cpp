// The C library's allocation entry points, and what its allocator holds
// (its own report over every arena).

#include "entry_point_cases.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <malloc.h>
#include <unistd.h>
#include <wchar.h>

namespace {

// Blocks the C library allocates for its callers, to be freed with free.
bool LibraryBlocksRound(size_t size) {
    char* copy = strdup("interposed");
    char* part = strndup("interposed", 5);
    wchar_t* wide = wcsdup(L"interposed");
    char* printed = nullptr;
    const int length = asprintf(&printed, "%zu", size);
    char* folder = getcwd(nullptr, 0);
    void* array = reallocarray(nullptr, size, 3);
    const bool ok = InHeaps(copy) && std::strcmp(copy, "interposed") == 0 && InHeaps(part) &&
                    std::strcmp(part, "inter") == 0 && InHeaps(wide) && length > 0 &&
                    InHeaps(printed) && InHeaps(folder) && InHeaps(array);
    for (void* block :
         {static_cast<void*>(copy), static_cast<void*>(part), static_cast<void*>(wide),
          static_cast<void*>(printed), static_cast<void*>(folder), array})
        std::free(block);
    return ok;
}

// An aligned block keeps its size, grows by realloc with its contents, and
// goes back through free.
bool Aligned(void* block, size_t alignment, size_t size) {
    bool ok = InHeaps(block) && AlignedTo(block, alignment) && RuntimeSizeOf(block) == size &&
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

} // namespace

const EntryPointCase kEntryPointCases[] = {
    {"malloc, realloc, malloc_usable_size", MallocRound},
    {"calloc", CallocRound},
    {"strdup, strndup, wcsdup, asprintf, getcwd, reallocarray", LibraryBlocksRound},
    {"operator new, aligned operator new", NewRound},
    {"posix_memalign", PosixMemalignRound},
    {"aligned_alloc", AlignedAllocRound},
    {"memalign", MemalignRound},
    {"valloc", VallocRound},
    {"pvalloc", PvallocRound},
    {"fopen, fprintf, fclose", StreamRound},
};
const size_t kEntryPointCaseCount = sizeof kEntryPointCases / sizeof kEntryPointCases[0];

size_t RuntimeSizeOf(void* block) {
    return malloc_usable_size(block);
}

const char kNullDevice[] = "/dev/null";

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
