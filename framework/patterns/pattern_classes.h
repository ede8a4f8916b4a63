#pragma once
// Character tests shared by the wide pattern compiler and both matchers.
//
// The letter and digit classes follow the C library's narrow classification,
// which is defined for the codes 0 to 255 only. Codes above 255 are neither
// letters nor digits here, so they are never word characters: "/w", "/d",
// "/l" and "/v" never take them and their complements "/W", "/D", "/L" and
// "/V" always do (as does "/X"). The narrow classification is never called
// with such a code.

#include "framework/patterns/compiled_pattern.h"
#include "framework/platform/wide_char.h"

#include <cstdint>

enum class ClassTest { Consumes, Holds, Fails };

// Index of the word-boundary class, the one class that consumes nothing.
constexpr int32_t kWordBoundaryClass = 6;

// Index of the class a letter after the escape selects, or -1.
int32_t ClassIndexOf(WideChar letter);

// Runs class `index` at `position` of a zero-terminated text.
ClassTest TestClass(int32_t index, const WideChar* text, int32_t position);

// The C library's wide lower-case mapping; codes beyond 16 bits (which a
// decimal escape can produce) stay as they are.
uint32_t LowerWideCharacter(uint32_t code);

// The same, answering at once where no locale lowers: below 128 only the
// capital letters have a lower case.
inline uint32_t LowerCharacter(uint32_t code) {
    if (code < 'A' || (code > 'Z' && code < 128))
        return code;
    return LowerWideCharacter(code);
}

// Whether the set whose head is at `head` takes the (already lowered when
// case-insensitive) character `c`, negation included.
bool SetAccepts(const PatternInstruction* program, int32_t head, uint32_t c);
