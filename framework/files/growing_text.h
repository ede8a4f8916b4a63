#pragma once
// Texts that a system query writes into a caller's buffer without telling
// their length beforehand: the buffer grows until the whole text fits.

#include "framework/strings/tstring.h"

#include <cstdint>

// Writes the text with its terminator into `buffer` of `capacity`
// characters; returns its length when it fits, at least `capacity` when it
// does not (the room it needs, when it knows), 0 on failure.
using TextQuery = int32_t (*)(WideChar* buffer, int32_t capacity);

// Texts longer than this are taken as a failing query.
constexpr int32_t kLongestQueriedText = 0x10000;

// The full text of the query, asked first with `firstCapacity` characters and
// then, each time the text did not fit, with the room the query asked for or
// twice as much, whichever is more. Empty when the query fails or reports a
// text longer than kLongestQueriedText.
TString<WideChar> ReadGrowingText(TextQuery query, int32_t firstCapacity);
