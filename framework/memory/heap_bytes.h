#pragma once
// Zeroing and copying of heap blocks, whose sizes are unsigned 32-bit, with
// the framework's byte primitives, which take signed counts.

#include "framework/memory/block.h"

#include <cstdint>

constexpr uint32_t kLargestPrimitiveCount = 0x7FFFFFFF;

inline void ZeroBytes(void* destination, uint32_t count) {
    auto* bytes = static_cast<uint8_t*>(destination);
    for (; count > kLargestPrimitiveCount; count -= kLargestPrimitiveCount) {
        BlockZero(bytes, static_cast<int32_t>(kLargestPrimitiveCount));
        bytes += kLargestPrimitiveCount;
    }
    BlockZero(bytes, static_cast<int32_t>(count));
}

inline void CopyBytes(uint32_t count, const void* source, void* destination) {
    auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    for (; count > kLargestPrimitiveCount; count -= kLargestPrimitiveCount) {
        BlockCopy(static_cast<int32_t>(kLargestPrimitiveCount), from, to);
        from += kLargestPrimitiveCount;
        to += kLargestPrimitiveCount;
    }
    BlockCopy(static_cast<int32_t>(count), from, to);
}
