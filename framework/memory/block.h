#pragma once
// The framework's byte primitives. Counts of zero or below do nothing.

#include <cstdint>

// Copies `count` bytes between areas that do not overlap; returns `destination`.
void* BlockCopy(int32_t count, const void* source, void* destination);

// Copies `count` bytes between areas that may overlap; returns `destination`.
void* BlockMove(int32_t count, const void* source, void* destination);

// Zeroes `count` bytes; a null destination is ignored.
void BlockZero(void* destination, int32_t count);
