#pragma once
// The 16-byte vector loops of the streaming-extension levels. Each level's
// file defines KV_VECTOR_TARGET as its instruction-set attribute and then
// includes this one, so these loops are compiled once per level; the
// attribute goes on every function that uses the vector registers, and
// nothing else is compiled for the level's instruction set. Everything here
// has internal linkage, so the linker can never let one level's compiled
// code stand in for another's.
//
// Every copy first loads the 16 or 32 bytes at each end of the source and
// stores them last, and the loops in between read each source byte before
// anything is written over it. So an upward copy is also right for
// overlapping areas with the destination below the source, and a downward
// copy for a destination above it. All loads stay inside the source area.

#include "framework/memory/block_dispatch.h"

#include <cstdint>
#include <emmintrin.h>

#ifndef KV_VECTOR_TARGET
#error "define KV_VECTOR_TARGET as the level's instruction-set attribute first"
#endif

// The one-instruction helpers, inlined into the level's routines.
#define KV_VECTOR_INLINE KV_VECTOR_TARGET KV_BLOCK_INLINE

namespace {

using Byte = unsigned char;

KV_VECTOR_INLINE __m128i LoadAligned(const Byte* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

KV_VECTOR_INLINE void StoreAligned(Byte* p, __m128i v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}

KV_VECTOR_INLINE void StoreUnaligned(Byte* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

template <bool Stream> KV_VECTOR_INLINE void Put(Byte* p, __m128i v) {
    if constexpr (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        StoreAligned(p, v);
}

KV_VECTOR_INLINE uint32_t MisalignmentOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p) & 15;
}

KV_VECTOR_INLINE uint32_t BytesToBoundary(const void* p) {
    return (0u - reinterpret_cast<uintptr_t>(p)) & 15;
}

// Asks for the source a few cache lines ahead of the loop, which keeps the
// loads from waiting on the second-level cache.
constexpr int32_t kPrefetchAhead = 256;

KV_VECTOR_INLINE void PrefetchAhead(const Byte* p) {
    _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchAhead), _MM_HINT_T0);
}

struct AlignedLoad {
    KV_VECTOR_INLINE static __m128i At(const Byte* p) { return LoadAligned(p); }
};

struct UnalignedLoad {
    KV_VECTOR_INLINE static __m128i At(const Byte* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
};

// Where a copy stands: the next source and destination bytes (for a
// downward copy, the ends of what is left) and the number of bytes left.
struct Cursor {
    const Byte* s;
    Byte* d;
    uint32_t n;
};

// One 16-byte piece to the aligned destination.
template <class Load> KV_VECTOR_INLINE Cursor StepUp(Cursor c) {
    StoreAligned(c.d, Load::At(c.s));
    return {c.s + 16, c.d + 16, c.n - 16};
}

template <class Load> KV_VECTOR_INLINE Cursor StepDown(Cursor c) {
    StoreAligned(c.d - 16, Load::At(c.s - 16));
    return {c.s - 16, c.d - 16, c.n - 16};
}

// The loop shape of levels 2 and 3: 64 bytes per step, each 16-byte piece
// loaded with `Load` and stored to the aligned destination. `Up` starts at
// the low ends, `Down` at the high ends; both stop with fewer than 64 bytes
// left.
template <class Load> struct StraightBody {
    template <bool Stream> KV_VECTOR_TARGET static Cursor Up(Cursor c) {
        for (; c.n >= 64; c.n -= 64, c.s += 64, c.d += 64) {
            PrefetchAhead(c.s);
            const __m128i a = Load::At(c.s), b = Load::At(c.s + 16), e = Load::At(c.s + 32),
                          f = Load::At(c.s + 48);
            Put<Stream>(c.d, a);
            Put<Stream>(c.d + 16, b);
            Put<Stream>(c.d + 32, e);
            Put<Stream>(c.d + 48, f);
        }
        return c;
    }

    KV_VECTOR_TARGET static Cursor Down(Cursor c) {
        for (; c.n >= 64; c.n -= 64) {
            c.s -= 64;
            c.d -= 64;
            const __m128i a = Load::At(c.s + 48), b = Load::At(c.s + 32), e = Load::At(c.s + 16),
                          f = Load::At(c.s);
            StoreAligned(c.d + 48, a);
            StoreAligned(c.d + 32, b);
            StoreAligned(c.d + 16, e);
            StoreAligned(c.d, f);
        }
        return c;
    }
};

// Runs `Body` on the middle of an upward copy. Large copies between areas
// that do not overlap (see BlockStreamFrom) are streamed in whole lines:
// single pieces first bring the destination to a 64-byte boundary, and a
// fence at the end makes the streamed stores complete before the routine
// returns. (The lines of an overlapping destination were just read into the
// caches; streaming would throw them out again.)
template <class Body, class Load> KV_VECTOR_TARGET Cursor RunBodyUp(Cursor c, bool mayStream) {
    if (!mayStream || c.n < BlockStreamFrom)
        return Body::template Up<false>(c);
    while ((reinterpret_cast<uintptr_t>(c.d) & 63) && c.n > 16)
        c = StepUp<Load>(c);
    c = Body::template Up<true>(c);
    _mm_sfence();
    return c;
}

// Upward copy of n >= 64 bytes. The first 16 to 31 bytes bring the
// destination to a 16-byte boundary, which leaves the body at least 16 bytes
// of source behind it; `Load` is the level's unaligned load.
template <class Body, class Load>
KV_VECTOR_TARGET void CopyUp(const Byte* s, Byte* d, uint32_t n, bool overlapping) {
    const __m128i head0 = Load::At(s), head1 = Load::At(s + 16), tail = Load::At(s + n - 16);
    const uint32_t skip = 16 + BytesToBoundary(d);
    Cursor c = RunBodyUp<Body, Load>({s + skip, d + skip, n - skip}, !overlapping);
    while (c.n > 16)
        c = StepUp<Load>(c);
    StoreUnaligned(d + n - 16, tail);
    StoreUnaligned(d, head0);
    StoreUnaligned(d + 16, head1);
}

// Downward copy of n >= 64 bytes, the mirror of CopyUp: the top 16 to 31
// bytes bring the destination's end to a 16-byte boundary.
template <class Body, class Load>
KV_VECTOR_TARGET void CopyDown(const Byte* s, Byte* d, uint32_t n) {
    const __m128i head = Load::At(s), tail0 = Load::At(s + n - 16), tail1 = Load::At(s + n - 32);
    const uint32_t rest = n - 16 - MisalignmentOf(d + n);
    Cursor c = Body::Down({s + rest, d + rest, rest});
    while (c.n > 16)
        c = StepDown<Load>(c);
    StoreUnaligned(d, head);
    StoreUnaligned(d + n - 16, tail0);
    StoreUnaligned(d + n - 32, tail1);
}

template <class Body, class Load>
KV_VECTOR_TARGET void CopyEitherWay(const Byte* s, Byte* d, uint32_t n) {
    if (MoveMustRunDown(s, d, n))
        CopyDown<Body, Load>(s, d, n);
    else
        CopyUp<Body, Load>(s, d, n, MoveMustRunDown(d, s, n));
}

// The entry points of a level, over its body and unaligned load. Copies that
// are not streamed go to a fast string move where the processor has one.
template <class Body, class Load> struct VectorLevel {
    KV_VECTOR_TARGET static void Copy(const void* source, void* destination, uint32_t count) {
        if (BlockFastStrings && count < BlockStreamFrom) {
            StringCopy(source, destination, count);
            return;
        }
        CopyUp<Body, Load>(static_cast<const Byte*>(source), static_cast<Byte*>(destination), count,
                           false);
    }

    KV_VECTOR_TARGET static void Move(const void* source, void* destination, uint32_t count) {
        CopyEitherWay<Body, Load>(static_cast<const Byte*>(source), static_cast<Byte*>(destination),
                                  count);
    }
};

} // namespace
