#include "framework/memory/block_dispatch.h"
#include "framework/memory/block_word.h"

// Level 0: plain 32-bit moves with the destination word-aligned, four words
// per step. Sources may be at any address; the processor loads unaligned
// words.

namespace {

using block_word::Byte;
using block_word::Load;
using block_word::Store;

KV_BLOCK_INLINE bool WordAligned(const Byte* p) {
    return block_word::BytesToBoundary(p) == 0;
}

// Upwards; also right for overlapping areas when the destination is below
// the source, since every byte is read before anything is written over it.
void CopyUp(const Byte* s, Byte* d, uint32_t n) {
    for (; n && !WordAligned(d); --n)
        *d++ = *s++;
    for (; n >= 16; n -= 16, s += 16, d += 16) {
        const uint32_t a = Load(s), b = Load(s + 4), c = Load(s + 8), e = Load(s + 12);
        Store(d, a);
        Store(d + 4, b);
        Store(d + 8, c);
        Store(d + 12, e);
    }
    for (; n >= 4; n -= 4, s += 4, d += 4)
        Store(d, Load(s));
    for (; n; --n)
        *d++ = *s++;
}

// Downwards from the ends, for a destination above an overlapping source.
void CopyDown(const Byte* s, Byte* d, uint32_t n) {
    s += n;
    d += n;
    for (; n && !WordAligned(d); --n)
        *--d = *--s;
    for (; n >= 16; n -= 16) {
        s -= 16;
        d -= 16;
        const uint32_t a = Load(s + 12), b = Load(s + 8), c = Load(s + 4), e = Load(s);
        Store(d + 12, a);
        Store(d + 8, b);
        Store(d + 4, c);
        Store(d, e);
    }
    for (; n >= 4; n -= 4) {
        s -= 4;
        d -= 4;
        Store(d, Load(s));
    }
    for (; n; --n)
        *--d = *--s;
}

} // namespace

void CopyWords(const void* source, void* destination, uint32_t count) {
    CopyUp(static_cast<const Byte*>(source), static_cast<Byte*>(destination), count);
}

void MoveWords(const void* source, void* destination, uint32_t count) {
    const auto s = static_cast<const Byte*>(source);
    const auto d = static_cast<Byte*>(destination);
    if (MoveMustRunDown(s, d, count))
        CopyDown(s, d, count);
    else
        CopyUp(s, d, count);
}

void ZeroWords(void* destination, uint32_t count) {
    auto d = static_cast<Byte*>(destination);
    for (; count && !WordAligned(d); --count)
        *d++ = 0;
    for (; count >= 16; count -= 16, d += 16) {
        Store(d, 0);
        Store(d + 4, 0);
        Store(d + 8, 0);
        Store(d + 12, 0);
    }
    for (; count >= 4; count -= 4, d += 4)
        Store(d, 0);
    for (; count; --count)
        *d++ = 0;
}
