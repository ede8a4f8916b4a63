#include "framework/memory/block_dispatch.h"

#include <cstdint>
#include <emmintrin.h>

// Level 2: the second streaming extensions. Unaligned 16-byte loads, aligned
// 16-byte stores.

#define KV_VECTOR_TARGET KV_TARGET("sse2")
#include "framework/memory/block_vector.h"

namespace {

using Sse2 = VectorLevel<StraightBody<UnalignedLoad>, UnalignedLoad>;

constexpr uint32_t kStringStoresFrom = 2048;

} // namespace

KV_VECTOR_TARGET void CopySse2(const void* source, void* destination, uint32_t count) {
    Sse2::Copy(source, destination, count);
}

KV_VECTOR_TARGET void MoveSse2(const void* source, void* destination, uint32_t count) {
    Sse2::Move(source, destination, count);
}

// Unaligned stores at both ends, aligned ones in between. Processors of these
// levels have fast string stores, which write whole cache lines without
// reading them first and beat 16-byte stores on long runs; those go to them.
KV_VECTOR_TARGET void ZeroSse2(void* destination, uint32_t count) {
    if (count >= kStringStoresFrom) {
        StringZero(destination, count);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    Byte* const d = static_cast<Byte*>(destination);
    Byte* const last = d + count - 16;
    StoreUnaligned(d, zero);
    StoreUnaligned(last, zero);
    Byte* p = d + 16 - MisalignmentOf(d);
    for (; last - p >= 64; p += 64) {
        StoreAligned(p, zero);
        StoreAligned(p + 16, zero);
        StoreAligned(p + 32, zero);
        StoreAligned(p + 48, zero);
    }
    // Fewer than 64 bytes, at most four pieces, are left before the last one.
    for (int piece = 0; piece < 4 && p < last; ++piece, p += 16)
        StoreAligned(p, zero);
}
