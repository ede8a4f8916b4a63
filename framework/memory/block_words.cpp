#include "framework/memory/block_dispatch.h"

// Level 0: plain 32-bit moves with the destination word-aligned, four words
// per step. Sources may be at any address; the processor loads unaligned
// words, and the fixed-size builtin copies say so without breaking aliasing.

namespace {

using Byte = unsigned char;

KV_BLOCK_INLINE uint32_t LoadWord(const Byte* p) {
    uint32_t word;
    __builtin_memcpy(&word, p, 4);
    return word;
}

KV_BLOCK_INLINE void StoreWord(Byte* p, uint32_t word) {
    __builtin_memcpy(p, &word, 4);
}

KV_BLOCK_INLINE bool WordAligned(const Byte* p) {
    return (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}

// Upwards; also right for overlapping areas when the destination is below
// the source, since every byte is read before anything is written over it.
void CopyUp(const Byte* s, Byte* d, uint32_t n) {
    for (; n && !WordAligned(d); --n)
        *d++ = *s++;
    for (; n >= 16; n -= 16, s += 16, d += 16) {
        const uint32_t a = LoadWord(s), b = LoadWord(s + 4), c = LoadWord(s + 8),
                       e = LoadWord(s + 12);
        StoreWord(d, a);
        StoreWord(d + 4, b);
        StoreWord(d + 8, c);
        StoreWord(d + 12, e);
    }
    for (; n >= 4; n -= 4, s += 4, d += 4)
        StoreWord(d, LoadWord(s));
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
        const uint32_t a = LoadWord(s + 12), b = LoadWord(s + 8), c = LoadWord(s + 4),
                       e = LoadWord(s);
        StoreWord(d + 12, a);
        StoreWord(d + 8, b);
        StoreWord(d + 4, c);
        StoreWord(d, e);
    }
    for (; n >= 4; n -= 4) {
        s -= 4;
        d -= 4;
        StoreWord(d, LoadWord(s));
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
        StoreWord(d, 0);
        StoreWord(d + 4, 0);
        StoreWord(d + 8, 0);
        StoreWord(d + 12, 0);
    }
    for (; count >= 4; count -= 4, d += 4)
        StoreWord(d, 0);
    for (; count; --count)
        *d++ = 0;
}
