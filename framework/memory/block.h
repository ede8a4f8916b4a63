#pragma once
// The framework's byte primitives. Counts of zero or below do nothing.

#include <cstdint>
#include <cstring>

namespace block_detail {

// BlockCopy's sizes that always end in the C library's copy: its own range
// and the general routine's below the string moves.
constexpr int32_t kLibraryCopyFrom = 33;
constexpr int32_t kLibraryCopyBelow = 2048;

void* CopyBySize(int32_t count, const void* source, void* destination);

} // namespace block_detail

// Copies `count` bytes between areas that do not overlap; returns `destination`.
// Inline so that the sizes the C library copies go there from the caller,
// without a call in between that would cost a third of a short copy.
inline void* BlockCopy(int32_t count, const void* source, void* destination) {
    if (count >= block_detail::kLibraryCopyFrom && count < block_detail::kLibraryCopyBelow &&
        source != destination) {
        // The compiler would judge this copy by the sizes of the caller's
        // objects, also on paths that the caller's counts never take.
        asm("" : "+r"(source), "+r"(destination));
        return std::memcpy(destination, source, static_cast<uint32_t>(count));
    }
    return block_detail::CopyBySize(count, source, destination);
}

// Copies `count` bytes between areas that may overlap; returns `destination`.
void* BlockMove(int32_t count, const void* source, void* destination);

// Zeroes `count` bytes; a null destination is ignored.
void BlockZero(void* destination, int32_t count);
