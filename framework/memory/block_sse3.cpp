#include "framework/memory/block_dispatch.h"

#include <cstdint>
#include <emmintrin.h>
#include <pmmintrin.h>

// Level 3: the third streaming extensions. Their unaligned load, which
// fetches whole aligned blocks and is not slowed by crossing cache lines.

#define KV_VECTOR_TARGET KV_TARGET("sse3")
#include "framework/memory/block_vector.h"

namespace {

struct CacheLineLoad {
    KV_VECTOR_INLINE static __m128i At(const Byte* p) {
        return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p));
    }
};

using Sse3 = VectorLevel<StraightBody<CacheLineLoad>, CacheLineLoad>;

} // namespace

KV_VECTOR_TARGET void CopySse3(const void* source, void* destination, uint32_t count) {
    Sse3::Copy(source, destination, count);
}

KV_VECTOR_TARGET void MoveSse3(const void* source, void* destination, uint32_t count) {
    Sse3::Move(source, destination, count);
}
