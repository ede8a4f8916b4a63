#pragma once
// Process-wide settings of the narrow/wide text conversions.

#include <cstdint>

// Code page of the conversions; 0 means the system's ANSI code page.
extern uint32_t StringCodePage;

// True when the system's ANSI code page has characters of more than one byte.
// Computed once.
bool IsMultiByteCodePage();

// True when narrow and wide text convert character by character: a narrow
// byte is the wide character of the same value. Otherwise the code page
// converter is needed.
bool ConvertsByteByByte();
