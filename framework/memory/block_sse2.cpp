#include "framework/memory/block_dispatch.h"

#include <cstdint>
#include <emmintrin.h>

// Level 2: the second streaming extensions. Unaligned 16-byte loads, aligned
// 16-byte stores.

#pragma GCC push_options
#pragma GCC target("sse2")
#include "framework/memory/block_vector.h"

namespace {

using Sse2 = VectorLevel<StraightBody<UnalignedLoad>, UnalignedLoad>;

template <bool Stream> void ZeroBody(Byte*& d, uint32_t& n) {
    const __m128i zero = _mm_setzero_si128();
    for (; n >= 64; n -= 64, d += 64) {
        Put<Stream>(d, zero);
        Put<Stream>(d + 16, zero);
        Put<Stream>(d + 32, zero);
        Put<Stream>(d + 48, zero);
    }
}

} // namespace

void CopySse2(const void* source, void* destination, uint32_t count) {
    Sse2::Copy(source, destination, count);
}

void MoveSse2(const void* source, void* destination, uint32_t count) {
    Sse2::Move(source, destination, count);
}

// Unaligned stores at both ends, aligned ones in between.
void ZeroSse2(void* destination, uint32_t count) {
    const __m128i zero = _mm_setzero_si128();
    Byte* d = static_cast<Byte*>(destination);
    StoreUnaligned(d, zero);
    StoreUnaligned(d + count - 16, zero);
    const uint32_t skip = 16 - MisalignmentOf(d);
    d += skip;
    uint32_t n = count - skip;
    if (n >= kStreamFrom) {
        ZeroBody<true>(d, n);
        _mm_sfence();
    } else {
        ZeroBody<false>(d, n);
    }
    for (; n > 16; n -= 16, d += 16)
        StoreAligned(d, zero);
}

#pragma GCC pop_options
