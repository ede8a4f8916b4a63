#pragma once
// The system page size, read once at start-up: the unit of every transfer of
// a file opened for unbuffered access.

#include <cstdint>

// Reads it; a start-up step.
void ReadSystemPageSize();
uint32_t SystemPageSize();

// `count` rounded up to a whole number of pages.
uint32_t RoundUpToPage(uint32_t count);
