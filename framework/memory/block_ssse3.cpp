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

#define KV_VECTOR_TARGET KV_TARGET("ssse3")
#include "framework/memory/block_vector.h"

namespace {

// Shift is the source's offset from the 16-byte boundary below it. The loops
// stop with fewer than 80 bytes left, so that the aligned block after the
// last one used still lies inside the source; the caller leaves at least 16
// bytes of source behind the start, which covers the block before it.
template <int Shift> struct JoinedBlocks {
    template <bool Stream> KV_VECTOR_TARGET static Cursor Up(Cursor c) {
        const Byte* block = c.s - Shift;
        __m128i low = LoadAligned(block);
        for (; c.n >= 80; c.n -= 64, block += 64, c.d += 64) {
            PrefetchAhead(block);
            const __m128i a = LoadAligned(block + 16), b = LoadAligned(block + 32),
                          e = LoadAligned(block + 48), f = LoadAligned(block + 64);
            Put<Stream>(c.d, _mm_alignr_epi8(a, low, Shift));
            Put<Stream>(c.d + 16, _mm_alignr_epi8(b, a, Shift));
            Put<Stream>(c.d + 32, _mm_alignr_epi8(e, b, Shift));
            Put<Stream>(c.d + 48, _mm_alignr_epi8(f, e, Shift));
            low = f;
        }
        c.s = block + Shift;
        return c;
    }

    KV_VECTOR_TARGET static Cursor Down(Cursor c) {
        const Byte* block = c.s - Shift;
        __m128i high = LoadAligned(block);
        for (; c.n >= 80; c.n -= 64) {
            block -= 64;
            c.d -= 64;
            const __m128i e = LoadAligned(block + 48), b = LoadAligned(block + 32),
                          a = LoadAligned(block + 16), f = LoadAligned(block);
            StoreAligned(c.d + 48, _mm_alignr_epi8(high, e, Shift));
            StoreAligned(c.d + 32, _mm_alignr_epi8(e, b, Shift));
            StoreAligned(c.d + 16, _mm_alignr_epi8(b, a, Shift));
            StoreAligned(c.d, _mm_alignr_epi8(a, f, Shift));
            high = f;
        }
        c.s = block + Shift;
        return c;
    }
};

using BodyStep = Cursor (*)(Cursor);
using BodySteps = std::array<BodyStep, 16>;

// Indexed by the source's offset from a 16-byte boundary; 0 needs no joining.
template <bool Stream, int... Shift>
constexpr BodySteps UpSteps(std::integer_sequence<int, Shift...>) {
    return {StraightBody<AlignedLoad>::Up<Stream>, JoinedBlocks<Shift + 1>::template Up<Stream>...};
}

template <int... Shift> constexpr BodySteps DownSteps(std::integer_sequence<int, Shift...>) {
    return {StraightBody<AlignedLoad>::Down, JoinedBlocks<Shift + 1>::Down...};
}

constexpr auto kShifts = std::make_integer_sequence<int, 15>();
template <bool Stream> constexpr BodySteps kUpSteps = UpSteps<Stream>(kShifts);
constexpr BodySteps kDownSteps = DownSteps(kShifts);

// The body for CopyUp and CopyDown: by the source's alignment once the
// destination is aligned.
struct AligningBody {
    template <bool Stream> KV_VECTOR_TARGET static Cursor Up(Cursor c) {
        return kUpSteps<Stream>[MisalignmentOf(c.s)](c);
    }

    KV_VECTOR_TARGET static Cursor Down(Cursor c) { return kDownSteps[MisalignmentOf(c.s)](c); }
};

using Ssse3 = VectorLevel<AligningBody, UnalignedLoad>;

} // namespace

KV_VECTOR_TARGET void CopySsse3(const void* source, void* destination, uint32_t count) {
    Ssse3::Copy(source, destination, count);
}

KV_VECTOR_TARGET void MoveSsse3(const void* source, void* destination, uint32_t count) {
    Ssse3::Move(source, destination, count);
}
