#pragma once
// The 16-byte vector loops of the streaming-extension levels. Each level's
// file selects its instruction set with a target pragma before it includes
// this header, so these loops are compiled once per level; everything here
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

namespace {

using Byte = unsigned char;

// From this size on, stores bypass the caches: the area would push most of
// what the caches hold out anyway, and the processor need not read the
// destination's lines first.
constexpr uint32_t kStreamFrom = 4u << 20;

KV_BLOCK_INLINE __m128i LoadAligned(const Byte* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

KV_BLOCK_INLINE void StoreAligned(Byte* p, __m128i v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}

KV_BLOCK_INLINE void StoreUnaligned(Byte* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

template <bool Stream> KV_BLOCK_INLINE void Put(Byte* p, __m128i v) {
    if constexpr (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        StoreAligned(p, v);
}

KV_BLOCK_INLINE uint32_t MisalignmentOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p) & 15;
}

KV_BLOCK_INLINE uint32_t BytesToBoundary(const void* p) {
    return (0u - reinterpret_cast<uintptr_t>(p)) & 15;
}

struct AlignedLoad {
    KV_BLOCK_INLINE static __m128i At(const Byte* p) { return LoadAligned(p); }
};

struct UnalignedLoad {
    KV_BLOCK_INLINE static __m128i At(const Byte* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
};

// The loop shape of levels 2 and 3: 64 bytes per step, each 16-byte piece
// loaded with `Load` and stored to the aligned destination. `Up` starts at
// the low ends, `Down` at the high ends; both stop with fewer than 64 bytes
// left.
template <class Load> struct StraightBody {
    template <bool Stream> static void Up(const Byte*& s, Byte*& d, uint32_t& n) {
        for (; n >= 64; n -= 64, s += 64, d += 64) {
            const __m128i a = Load::At(s), b = Load::At(s + 16), c = Load::At(s + 32),
                          e = Load::At(s + 48);
            Put<Stream>(d, a);
            Put<Stream>(d + 16, b);
            Put<Stream>(d + 32, c);
            Put<Stream>(d + 48, e);
        }
    }

    template <bool Stream> static void Down(const Byte*& s, Byte*& d, uint32_t& n) {
        for (; n >= 64; n -= 64) {
            s -= 64;
            d -= 64;
            const __m128i a = Load::At(s + 48), b = Load::At(s + 32), c = Load::At(s + 16),
                          e = Load::At(s);
            Put<Stream>(d + 48, a);
            Put<Stream>(d + 32, b);
            Put<Stream>(d + 16, c);
            Put<Stream>(d, e);
        }
    }
};

// Runs `Body` on the middle of an area of `n` bytes: streaming for large
// areas, with a fence so that the streamed stores are complete before the
// routine returns.
template <class Body, bool Up> void RunBody(const Byte*& s, Byte*& d, uint32_t& n) {
    if (n >= kStreamFrom) {
        if constexpr (Up)
            Body::template Up<true>(s, d, n);
        else
            Body::template Down<true>(s, d, n);
        _mm_sfence();
    } else if constexpr (Up) {
        Body::template Up<false>(s, d, n);
    } else {
        Body::template Down<false>(s, d, n);
    }
}

// Upward copy of n >= 64 bytes. The first 16 to 31 bytes bring the
// destination to a 16-byte boundary, which leaves the body at least 16 bytes
// of source behind it; `Load` is the level's unaligned load.
template <class Body, class Load> void CopyUp(const Byte* s, Byte* d, uint32_t n) {
    const __m128i head0 = Load::At(s), head1 = Load::At(s + 16), tail = Load::At(s + n - 16);
    Byte* const first = d;
    Byte* const last = d + n - 16;
    const uint32_t skip = 16 + BytesToBoundary(d);
    s += skip;
    d += skip;
    n -= skip;
    RunBody<Body, true>(s, d, n);
    for (; n > 16; n -= 16, s += 16, d += 16)
        StoreAligned(d, Load::At(s));
    StoreUnaligned(last, tail);
    StoreUnaligned(first, head0);
    StoreUnaligned(first + 16, head1);
}

// Downward copy of n >= 64 bytes, the mirror of CopyUp: the top 16 to 31
// bytes bring the destination's end to a 16-byte boundary.
template <class Body, class Load> void CopyDown(const Byte* s, Byte* d, uint32_t n) {
    const __m128i head = Load::At(s), tail0 = Load::At(s + n - 16), tail1 = Load::At(s + n - 32);
    Byte* const first = d;
    Byte* const end = d + n;
    const uint32_t skip = 16 + MisalignmentOf(end);
    n -= skip;
    s += n;
    d += n;
    RunBody<Body, false>(s, d, n);
    for (; n > 16; n -= 16) {
        s -= 16;
        d -= 16;
        StoreAligned(d, Load::At(s));
    }
    StoreUnaligned(first, head);
    StoreUnaligned(end - 16, tail0);
    StoreUnaligned(end - 32, tail1);
}

template <class Body, class Load> void CopyEitherWay(const Byte* s, Byte* d, uint32_t n) {
    if (MoveMustRunDown(s, d, n))
        CopyDown<Body, Load>(s, d, n);
    else
        CopyUp<Body, Load>(s, d, n);
}

// The entry points of a level, over its body and unaligned load.
template <class Body, class Load> struct VectorLevel {
    static void Copy(const void* source, void* destination, uint32_t count) {
        CopyUp<Body, Load>(static_cast<const Byte*>(source), static_cast<Byte*>(destination),
                           count);
    }

    static void Move(const void* source, void* destination, uint32_t count) {
        CopyEitherWay<Body, Load>(static_cast<const Byte*>(source), static_cast<Byte*>(destination),
                                  count);
    }
};

} // namespace
