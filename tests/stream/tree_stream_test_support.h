#pragma once
// Byte views and builders shared by the tree stream tests.

#include "framework/stream/tree_stream.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The stream's bytes from `from` to its end.
inline Bytes BytesFrom(const TTreeStream& stream, uint32_t from) {
    const auto* data = reinterpret_cast<const uint8_t*>(stream.Data());
    return Bytes(data + from, data + stream.Size());
}

// Concatenated pieces: numbers as single bytes, texts without terminator.
struct Piece {
    Piece(int byte) : bytes{static_cast<uint8_t>(byte)} {}
    Piece(const char* text) : bytes(text, text + std::char_traits<char>::length(text)) {}
    Piece(Bytes raw) : bytes(std::move(raw)) {}
    Bytes bytes;
};

inline Bytes Concat(std::initializer_list<Piece> pieces) {
    Bytes all;
    for (const Piece& piece : pieces)
        all.insert(all.end(), piece.bytes.begin(), piece.bytes.end());
    return all;
}

// A 32-bit little-endian word.
inline Bytes Word(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

inline Bytes Repeat(uint8_t byte, size_t count) {
    return Bytes(count, byte);
}

inline std::string TextOf(const TTreeStream& stream) {
    return std::string(stream.Data(), stream.Size());
}
