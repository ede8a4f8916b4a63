#pragma once
// Wide text and UTF-8 directly, for the values that keep wide text exactly.

#include "framework/strings/tstring.h"

#include <cstdint>

// The UTF-8 form of wide text; a surrogate without its partner is encoded
// by its value, as the encoder does, also when it ends the text.
TString<char> WideToUtf8(const WideChar* text);

// The wide form of `length` bytes of well-formed UTF-8 text; false, `out`
// unchanged, for any other.
bool Utf8ToWide(const char* text, int32_t length, TString<WideChar>& out);
