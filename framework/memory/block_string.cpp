#include "framework/memory/block_dispatch.h"
#include "framework/memory/block_word.h"

// The processor's string instructions. The direction flag is clear on entry
// by the calling convention.

namespace {

using block_word::Byte;

} // namespace

// Only called where enhanced string moves make the byte move fast at any
// alignment; elsewhere a string move from a misaligned source crawls.
void StringCopy(const void* source, void* destination, uint32_t count) {
    asm volatile("rep movsb" : "+S"(source), "+D"(destination), "+c"(count) : : "memory");
}

// Every processor of the family has the string store, which from the sixth
// family on writes whole cache lines at a time. The first and last words go
// by plain moves, so that one string instruction covers the rest in whole,
// aligned words.
void StringZero(void* destination, uint32_t count) {
    auto d = static_cast<Byte*>(destination);
    const uint32_t head = block_word::BytesToBoundary(d);
    block_word::Store(d, 0);
    block_word::Store(d + count - 4, 0);
    uint32_t words = (count - head) / 4;
    void* to = d + head;
    asm volatile("rep stosl" : "+D"(to), "+c"(words) : "a"(0) : "memory");
}
