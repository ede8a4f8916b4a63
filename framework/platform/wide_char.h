#pragma once
// The framework's wide character: one UTF-16 code unit on every platform.
// Windows' wchar_t is that unit; on POSIX wchar_t is 32 bits wide, so the
// 16-bit char16_t stands in for it there.

#if defined(_WIN32)
using WideChar = wchar_t;
#define KV_WIDE(text) L##text
#else
using WideChar = char16_t;
#define KV_WIDE(text) u##text
#endif

static_assert(sizeof(WideChar) == 2, "wide text is UTF-16");
