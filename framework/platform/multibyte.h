#pragma once
// Narrow text as multi-byte text of the C run time's multi-byte code page
// (the process's ANSI code page): which bytes start a double-byte character,
// and the lower-case form of a character. The POSIX backend's code page is
// single-byte, its bytes the first 256 code points.

#include <cstdint>

namespace platform {

// True when `byte` is the first byte of a double-byte character.
bool IsMultiByteLeadByte(uint8_t byte);

// Lower-case form, under the current locale, of one narrow character: a byte,
// or a double-byte character as lead byte * 256 + trail byte.
uint32_t MultiByteCharToLower(uint32_t character);

} // namespace platform
