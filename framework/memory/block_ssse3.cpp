#include "framework/memory/block_dispatch.h"

#include <array>
#include <cstdint>
#include <emmintrin.h>
#include <tmmintrin.h>
#include <utility>

// Level 4: the supplemental third streaming extensions. When source and
// destination are not aligned alike, the body loads only aligned 16-byte
// blocks and joins each neighbouring pair with the byte-aligning instruction,
// whose shift is part of the instruction: one loop per shift. Processors of
// this level need not have the third extensions, so nothing here uses them.

#pragma GCC push_options
#pragma GCC target("ssse3")
#include "framework/memory/block_vector.h"

namespace {

// Shift is the source's offset from the 16-byte boundary below it. The loops
// stop with fewer than 80 bytes left, so that the aligned block after the
// last one used still lies inside the source; the caller leaves at least 16
// bytes of source behind the start, which covers the block before it.
template <int Shift> struct JoinedBlocks {
    template <bool Stream> static void Up(const Byte*& s, Byte*& d, uint32_t& n) {
        const Byte* block = s - Shift;
        __m128i low = LoadAligned(block);
        for (; n >= 80; n -= 64, block += 64, d += 64) {
            const __m128i a = LoadAligned(block + 16), b = LoadAligned(block + 32),
                          c = LoadAligned(block + 48), e = LoadAligned(block + 64);
            Put<Stream>(d, _mm_alignr_epi8(a, low, Shift));
            Put<Stream>(d + 16, _mm_alignr_epi8(b, a, Shift));
            Put<Stream>(d + 32, _mm_alignr_epi8(c, b, Shift));
            Put<Stream>(d + 48, _mm_alignr_epi8(e, c, Shift));
            low = e;
        }
        s = block + Shift;
    }

    template <bool Stream> static void Down(const Byte*& s, Byte*& d, uint32_t& n) {
        const Byte* block = s - Shift;
        __m128i high = LoadAligned(block);
        for (; n >= 80; n -= 64) {
            block -= 64;
            d -= 64;
            const __m128i c = LoadAligned(block + 48), b = LoadAligned(block + 32),
                          a = LoadAligned(block + 16), e = LoadAligned(block);
            Put<Stream>(d + 48, _mm_alignr_epi8(high, c, Shift));
            Put<Stream>(d + 32, _mm_alignr_epi8(c, b, Shift));
            Put<Stream>(d + 16, _mm_alignr_epi8(b, a, Shift));
            Put<Stream>(d, _mm_alignr_epi8(a, e, Shift));
            high = e;
        }
        s = block + Shift;
    }
};

using BodyStep = void (*)(const Byte*&, Byte*&, uint32_t&);
using BodySteps = std::array<BodyStep, 16>;

// Index: the source's offset from a 16-byte boundary; 0 needs no joining.
template <bool Up, bool Stream, int... Shift>
constexpr BodySteps MakeSteps(std::integer_sequence<int, Shift...>) {
    if constexpr (Up)
        return {StraightBody<AlignedLoad>::Up<Stream>,
                JoinedBlocks<Shift + 1>::template Up<Stream>...};
    else
        return {StraightBody<AlignedLoad>::Down<Stream>,
                JoinedBlocks<Shift + 1>::template Down<Stream>...};
}

template <bool Up, bool Stream>
constexpr BodySteps kSteps = MakeSteps<Up, Stream>(std::make_integer_sequence<int, 15>());

// The body for CopyUp and CopyDown: by the source's alignment once the
// destination is aligned.
struct AligningBody {
    template <bool Stream> static void Up(const Byte*& s, Byte*& d, uint32_t& n) {
        kSteps<true, Stream>[MisalignmentOf(s)](s, d, n);
    }

    template <bool Stream> static void Down(const Byte*& s, Byte*& d, uint32_t& n) {
        kSteps<false, Stream>[MisalignmentOf(s)](s, d, n);
    }
};

using Ssse3 = VectorLevel<AligningBody, UnalignedLoad>;

} // namespace

void CopySsse3(const void* source, void* destination, uint32_t count) {
    Ssse3::Copy(source, destination, count);
}

void MoveSsse3(const void* source, void* destination, uint32_t count) {
    Ssse3::Move(source, destination, count);
}

#pragma GCC pop_options
