// The entry points every run time has: the C library's and C++'s.

#include "entry_point_cases.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// An alignment of 64 exceeds what plain operator new promises, so new and delete of this type go
// through the aligned operators.
struct alignas(64) CacheLine {
    unsigned char bytes[64];
};

} // namespace

bool MallocRound(size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    // The size must be at least 1, since block[size - 1] is read below; the size query must give
    // the requested size exactly, not a rounded one.
    bool ok = block && Holds(block, size, 0x5A) && InHeaps(block) && RuntimeSizeOf(block) == size;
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

bool NewRound(size_t size) {
    auto* text = new std::string(size, 'x');
    // Rounds up to whole lines so that Holds stays inside the array: a size of 130 gives 3 lines,
    // 192 bytes.
    auto* lines = new CacheLine[size / 64 + 1];
    auto* line = new CacheLine;
    const bool ok = InHeaps(text) && InHeaps(text->data()) && InHeaps(lines) &&
                    AlignedTo(lines, 64) && Holds(lines, size, 0x11) && InHeaps(line) &&
                    AlignedTo(line, 64);
    delete text;
    delete[] lines;
    delete line;
    return ok;
}

// A stream's buffer comes from the run time's own allocation.
bool StreamRound(size_t size) {
    // The buffer itself can't be examined here; a stray one shows up only in the caller's before
    // and after totals of the run time's allocator.
    FILE* stream = std::fopen(kNullDevice, "w");
    const bool ok = stream && std::fprintf(stream, "%u", static_cast<unsigned>(size)) > 0;
    if (stream)
        std::fclose(stream);
    return ok;
}
