#pragma once
// The 52 size classes of small blocks, 16 to 1024 bytes, each size counting
// the slot's 8-byte header.

#include <cstdint>

constexpr uint32_t kSizeClassCount = 52;
constexpr uint32_t kSmallestSlot = 16;
constexpr uint32_t kLargestSlot = 1024;

// Slot size of each class.
extern uint32_t SizeClassTable[kSizeClassCount];

// Entry t: the smallest class whose slot holds t bytes (header included).
extern uint8_t SizeClassMap[kLargestSlot + 1];

// Builds both tables once per process.
void BuildSizeClasses();

// The largest class whose slot fits in `room` bytes (16 <= room <= 1024).
inline uint32_t LargestClassWithin(uint32_t room) {
    const uint32_t c = SizeClassMap[room];
    return SizeClassTable[c] == room ? c : c - 1;
}
