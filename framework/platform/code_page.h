#pragma once
// Narrow/wide text conversion through the system's code pages.

#include "framework/platform/wide_char.h"

#include <cstdint>

namespace platform {

// True when the process's ANSI code page has characters of more than one
// byte. The POSIX backend's ANSI code page is single-byte.
bool AnsiCodePageIsMultiByte();

// Converts `count` bytes of `source` in `codePage` (0: the ANSI code page),
// writing at most `limit` characters. Returns the number written, 0 on failure.
int32_t MultiByteToWide(uint32_t codePage, const char* source, int32_t count, WideChar* target,
                        int32_t limit);

// Converts `count` characters of `source` to `codePage`, writing at most
// `limit` bytes and using no default character. Returns the number written,
// 0 on failure.
int32_t WideToMultiByte(uint32_t codePage, const WideChar* source, int32_t count, char* target,
                        int32_t limit);

} // namespace platform
