#pragma once
// The text part of the pattern cache's key: whether a key text equals a
// cached pattern's source text, compared many characters at a time.

#include "framework/strings/tstring.h"

#include <cstdint>

// A cached source text as the comparison reads it.
struct SourceText {
    const WideChar* text;
    int32_t count; // the characters and the terminator
    bool byEights; // eight characters per comparison
};

SourceText SourceTextOf(const TString<WideChar>& source);

// Comparisons of `count` characters, the first true when they are all equal.
// The wide ones may read a shorter key on past its terminator, as far as
// `count`; they are only given keys whose `count` characters lie in the page
// of the first.
bool SameOneByOne(const WideChar* cached, const WideChar* text, int32_t count);
bool SameByPairs(const WideChar* cached, const WideChar* text, int32_t count);
bool SameByEights(const WideChar* cached, const WideChar* text, int32_t count);

// The smallest page of memory on both platforms: a read that stays in the
// page of a readable byte cannot fault.
constexpr uintptr_t kSmallestPageSize = 4096;

// Whether the zero-terminated `text` equals `source`, which holds no zero. A
// shorter key differs from the source at its terminator, so comparing the
// source with its terminator decides.
inline bool SameSourceText(const SourceText& source, const WideChar* text) {
    const uintptr_t end = (reinterpret_cast<uintptr_t>(text) & (kSmallestPageSize - 1)) +
                          static_cast<uintptr_t>(source.count) * sizeof(WideChar);
    if (end > kSmallestPageSize)
        return SameOneByOne(source.text, text, source.count);
    if (source.byEights)
        return SameByEights(source.text, text, source.count);
    return SameByPairs(source.text, text, source.count);
}
