#pragma once
// The characters that carry a meaning in a wide pattern text. Every compiled
// pattern keeps the table it was compiled with; two patterns are only shared
// when their tables are equal.

#include "framework/platform/wide_char.h"

#include <cstdint>
#include <cstring>

struct SpecialCharacters {
    WideChar alternation;
    WideChar zeroOrMore;
    WideChar oneOrMore;
    WideChar groupOpen;
    WideChar groupClose;
    WideChar setOpen;
    WideChar setClose;
    WideChar setRange;
    WideChar setNegation; // only as the first character of a set
    WideChar escape;
    WideChar anyCharacter;
    WideChar zeroOrOne;
    WideChar lineStart; // everywhere outside a set
    WideChar lineEnd;
    WideChar captureOpen;
    WideChar captureClose;
    WideChar markerPrefix;

    // Compared in four 64-bit pieces and one character, inline: the cache
    // compares tables at every lookup.
    bool operator==(const SpecialCharacters& other) const {
        uint64_t mine[4], theirs[4];
        std::memcpy(mine, this, sizeof mine);
        std::memcpy(theirs, &other, sizeof theirs);
        return ((mine[0] ^ theirs[0]) | (mine[1] ^ theirs[1]) | (mine[2] ^ theirs[2]) |
                (mine[3] ^ theirs[3])) == 0 &&
               markerPrefix == other.markerPrefix;
    }
    bool operator!=(const SpecialCharacters& other) const { return !(*this == other); }
};
static_assert(sizeof(SpecialCharacters) == 17 * sizeof(WideChar), "seventeen characters");

// The table every pattern of the framework uses: "/" escapes, "{" "}" capture.
inline constexpr SpecialCharacters kDefaultSpecialCharacters = {
    '|', '*', '+', '(', ')', '[', ']', '-', '^', '/', '.', '?', '^', '$', '{', '}', '~'};
