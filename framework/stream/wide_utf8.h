#pragma once
// Wide text and UTF-8 directly, for the values that keep wide text exactly.

#include "framework/strings/tstring.h"

#include <cstdint>

// The UTF-8 form of wide text; a surrogate without its partner is encoded
// by its value, as the encoder does, also when it ends the text.
TString<char> WideToUtf8(const WideChar* text);

// The wide form of `length` bytes of UTF-8 text as WideToUtf8 writes it:
// well-formed, but for surrogates without their partner encoded by their
// value, which come back as they were. False, `out` unchanged, for any other.
bool Utf8ToWide(const char* text, int32_t length, TString<WideChar>& out);
