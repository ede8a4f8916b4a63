#pragma once
// Decimal text of integers, written into caller buffers without allocation,
// and decimal text read back into a 64-bit integer.

#include "framework/strings/tstring.h"

#include <cstdint>

// FormatInt64 options.
constexpr uint32_t kFormatGroupDigits = 0x10; // a space between groups of three digits
constexpr uint32_t kFormatPlusSign = 0x20;    // "+" in front of a value above 0
constexpr uint32_t kFormatBlankZeros = 0x400; // leading "0"s become spaces

// Characters FormatInt32 needs at most, terminator included.
constexpr int32_t kInt32TextSize = 12;
// Characters FormatInt64 needs at most with width 0 and any flags.
constexpr int32_t kInt64TextSize = 28;

// Writes "-" for a negative value and the digits of its magnitude, then a
// terminator; returns the characters written, terminator excluded.
int32_t FormatInt32(int32_t value, char* buffer);

// Decimal text of `value` with at least `width` digits (zero-padded, no
// grouping) and the options above; returns the characters written, sign
// included, terminator excluded. The buffer holds the sign, max(width, 19)
// digits, the grouping spaces and the terminator.
int32_t FormatInt64(int32_t width, char* buffer, int64_t value, uint32_t flags);

// The C library's decimal conversion: leading white space, an optional sign,
// digits up to the first other character; 0 without digits; the largest or
// smallest 64-bit value beyond the range.
int64_t ParseInt64(const TString<char>& text);
