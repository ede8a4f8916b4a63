#pragma once
// Tests on wide path texts: share prefix, drive letter, absolute path.

#include "framework/platform/wide_char.h"

#include <cstdint>

// The pattern of a share root, "\\server\share", in the wide pattern
// language ("/" makes the next character literal): two backslashes, a server
// name, a backslash or slash, a share name. Name characters are anything but
// * ? < > : " / | and the backslash.
extern const WideChar kSharePattern[];

struct ShareMatch {
    int32_t length; // 0 or less when there is no match
    int32_t start;
};

// The first two characters are backslashes.
bool HasSharePrefix(const WideChar* text);

// The first character, upper-cased by the C library's wide mapping under the
// current locale, is A to Z and the second is ":".
bool HasDriveLetter(const WideChar* text);

// The first match of the share pattern (case-insensitive) in the text.
ShareMatch MatchShare(const WideChar* text);

// A share root at the first character, or else a drive letter.
bool IsAbsolutePath(const WideChar* text);
