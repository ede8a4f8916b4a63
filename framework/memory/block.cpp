#include "framework/memory/block.h"

#include "framework/memory/block_dispatch.h"

#include <cstring>
#include <type_traits>

// Each primitive picks its method by size: runs of up to 32 bytes are done
// here without a call, middle sizes by the C run time or the general copy
// routine, and large ones by the routine of the processor's dispatch level.
// BlockCopy's front in block.h sends the sizes that the C run time copies
// there directly; all others come to CopyBySize.

namespace {

using Byte = unsigned char;

constexpr int32_t kDirectLimit = 32;
constexpr int32_t kGeneralFrom = 64;
constexpr int32_t kDispatchFrom = 8192;

template <uint32_t Bytes> using Size = std::integral_constant<uint32_t, Bytes>;

// Covers 1 to 32 bytes with two pieces of the largest size that fits,
// overlapping in the middle (three single bytes below 4). `piece(size, at)`
// handles `size` bytes at offset `at`.
template <class Piece> void InPieces(uint32_t n, Piece piece) {
    if (n >= 16) {
        piece(Size<16>(), 0);
        piece(Size<16>(), n - 16);
    } else if (n >= 8) {
        piece(Size<8>(), 0);
        piece(Size<8>(), n - 8);
    } else if (n >= 4) {
        piece(Size<4>(), 0);
        piece(Size<4>(), n - 4);
    } else {
        piece(Size<1>(), 0);
        piece(Size<1>(), n / 2);
        piece(Size<1>(), n - 1);
    }
}

// The areas of BlockCopy do not overlap, so the pieces may go in any order.
void CopyShort(const Byte* s, Byte* d, uint32_t n) {
    InPieces(n, [=](auto size, uint32_t at) { __builtin_memcpy(d + at, s + at, size()); });
}

void ZeroShort(Byte* d, uint32_t n) {
    InPieces(n, [=](auto size, uint32_t at) { __builtin_memset(d + at, 0, size()); });
}

const BlockRoutines& Routines() {
    return BlockDispatchTable[DispatchLevel];
}

} // namespace

void* block_detail::CopyBySize(int32_t count, const void* source, void* destination) {
    if (count <= 0 || source == destination)
        return destination;
    const auto n = static_cast<uint32_t>(count);
    if (count <= kDirectLimit)
        CopyShort(static_cast<const Byte*>(source), static_cast<Byte*>(destination), n);
    else if (count < kGeneralFrom)
        std::memcpy(destination, source, n);
    else if (count < kDispatchFrom)
        GeneralCopy(source, destination, n);
    else
        Routines().copy(source, destination, n);
    return destination;
}

void* BlockMove(int32_t count, const void* source, void* destination) {
    if (count <= 0 || source == destination)
        return destination;
    const auto n = static_cast<uint32_t>(count);
    if (count < kDispatchFrom)
        std::memmove(destination, source, n);
    else
        Routines().move(source, destination, n);
    return destination;
}

void BlockZero(void* destination, int32_t count) {
    if (!destination || count <= 0)
        return;
    const auto n = static_cast<uint32_t>(count);
    if (count <= kDirectLimit)
        ZeroShort(static_cast<Byte*>(destination), n);
    else if (count < kGeneralFrom)
        std::memset(destination, 0, n);
    else
        Routines().zero(destination, n);
}
