#include "framework/patterns/pattern_cache_key.h"

#include "framework/memory/block_dispatch.h"

#include <emmintrin.h>

// The wide reads of a key below are left out of the address checks, which
// would take a read past a shorter key's terminator (within its page, where
// the key differs all the same) for a fault.

SourceText SourceTextOf(const TString<WideChar>& source) {
    const int32_t count = source.Length() + 1;
    return {source.Text(), count, count >= 8 && DispatchLevel >= 2};
}

// Each character of the key is read only after those before it matched, so
// nothing past its terminator is.
bool SameOneByOne(const WideChar* cached, const WideChar* text, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (cached[i] != text[i])
            return false;
    return true;
}

namespace {

// Two characters per load, without a branch between them.
typedef uint32_t __attribute__((may_alias, aligned(alignof(WideChar)))) CharacterPair;

KV_TARGET("sse2")
__attribute__((no_sanitize_address)) inline bool SameEight(const WideChar* cached,
                                                           const WideChar* text) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cached));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(a, b)) == 0xFFFF;
}

} // namespace

__attribute__((no_sanitize_address)) bool SameByPairs(const WideChar* cached, const WideChar* text,
                                                      int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const CharacterPair* a = reinterpret_cast<const CharacterPair*>(cached + i);
        const CharacterPair* b = reinterpret_cast<const CharacterPair*>(text + i);
        if (((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) != 0)
            return false;
    }
    return SameOneByOne(cached + i, text + i, count - i);
}

// At least eight characters, on a processor with the second streaming
// extensions; the last eight overlap those before them.
KV_TARGET("sse2")
__attribute__((no_sanitize_address)) bool SameByEights(const WideChar* cached, const WideChar* text,
                                                       int32_t count) {
    for (int32_t i = 0; i + 8 < count; i += 8)
        if (!SameEight(cached + i, text + i))
            return false;
    return SameEight(cached + count - 8, text + count - 8);
}
