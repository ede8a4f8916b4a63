#include "framework/memory/block_dispatch.h"

// The processor's string instructions: single bytes until the destination is
// word-aligned, then words, then the last bytes. Every processor of the
// family has them, and from the sixth family on they run as fast strings.
// The direction flag is clear on entry by the calling convention.

namespace {

// A count cut at the destination's first word boundary.
struct WordSplit {
    uint32_t head, words, rest;
};

WordSplit SplitAtWords(const void* destination, uint32_t count) {
    const uint32_t head = (0u - reinterpret_cast<uintptr_t>(destination)) & 3;
    return {head, (count - head) / 4, (count - head) % 4};
}

} // namespace

void GeneralCopy(const void* source, void* destination, uint32_t count) {
    auto [head, words, rest] = SplitAtWords(destination, count);
    asm volatile("rep movsb\n\t"
                 "movl %[words], %%ecx\n\t"
                 "rep movsl\n\t"
                 "movl %[rest], %%ecx\n\t"
                 "rep movsb"
                 : "+S"(source), "+D"(destination), "+c"(head)
                 : [words] "rm"(words), [rest] "rm"(rest)
                 : "memory");
}

void StringZero(void* destination, uint32_t count) {
    auto [head, words, rest] = SplitAtWords(destination, count);
    asm volatile("rep stosb\n\t"
                 "movl %[words], %%ecx\n\t"
                 "rep stosl\n\t"
                 "movl %[rest], %%ecx\n\t"
                 "rep stosb"
                 : "+D"(destination), "+c"(head)
                 : "a"(0), [words] "rm"(words), [rest] "rm"(rest)
                 : "memory");
}
