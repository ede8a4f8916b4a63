#pragma once
// UTF-16 <-> UTF-8 in the lenient form of the Unicode Standard's coders, and
// narrow ANSI text <-> UTF-8 through the wide form.

#include "framework/strings/tstring.h"

#include <cstdint>

// Outcome of a coder run. On anything but kUtf8Done the coder stops at the
// character concerned; what it converted before stays.
enum Utf8Result : int32_t {
    kUtf8Done = 0,
    kUtf8SourceIncomplete = 1, // the source ends inside a character
    kUtf8TargetFull = 2,       // the next character does not fit the target
    kUtf8IllFormed = 3,        // an ill-formed UTF-8 sequence (decoder only)
};

// UTF-16 units [source, sourceEnd) to UTF-8. With `count` given, adds the
// bytes needed to *count and writes nothing; otherwise writes into
// [target, targetEnd). `source` and `target` advance past what was converted.
// A surrogate without its partner is encoded as the code point of its value.
Utf8Result EncodeUtf8(const WideChar*& source, const WideChar* sourceEnd, char*& target,
                      const char* targetEnd, int32_t* count);

// UTF-8 bytes [source, sourceEnd) to UTF-16, counting into *count when it is
// given, else writing into [target, targetEnd); both pointers advance.
Utf8Result DecodeUtf8(WideChar*& target, const char*& source, const char* sourceEnd,
                      const WideChar* targetEnd, int32_t* count);

// Whether the `length` bytes form one well-formed UTF-8 character: the length
// its first byte announces, continuation bytes, shortest form, no surrogate
// code point, at most U+10FFFF.
bool IsLegalUtf8Sequence(const char* bytes, int32_t length);

// `target` becomes the UTF-8 form of the narrow ANSI `text`.
void ToUtf8(TString<char>& target, const char* text);
TString<char> MakeUtf8(const char* text);

// `target` becomes the narrow ANSI form of the UTF-8 `text`, up to its first
// ill-formed or incomplete character.
void FromUtf8(const char* text, TString<char>& target);

// `target` becomes the wide form of the `count` UTF-8 bytes of `text`, up to
// the first ill-formed or incomplete character; the result tells whether it
// holds all of them (kUtf8Done) or where the decoder stopped.
Utf8Result WideFromUtf8(const char* text, int32_t count, TString<WideChar>& target);
