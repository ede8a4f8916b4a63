#include "framework/memory/block_dispatch.h"

#include <cstdint>
#include <emmintrin.h>
#include <pmmintrin.h>

// Level 3: the third streaming extensions. Their unaligned load, which
// fetches whole aligned blocks and is not slowed by crossing cache lines.

#pragma GCC push_options
#pragma GCC target("sse3")
#include "framework/memory/block_vector.h"

namespace {

struct CacheLineLoad {
    KV_BLOCK_INLINE static __m128i At(const Byte* p) {
        return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p));
    }
};

using Sse3 = VectorLevel<StraightBody<CacheLineLoad>, CacheLineLoad>;

} // namespace

void CopySse3(const void* source, void* destination, uint32_t count) {
    Sse3::Copy(source, destination, count);
}

void MoveSse3(const void* source, void* destination, uint32_t count) {
    Sse3::Move(source, destination, count);
}

#pragma GCC pop_options
