#pragma once
// The records of the binary tree: nodes and values in one buffer, linked by
// 32-bit little-endian offsets from the buffer start (0 = none), each record
// at a multiple of 4.
//
//   node:        next, 0, 0, 20, 0, parent, first child, last child, name
//   small value: next, length (1-255), data offset, 8, 0, name, data
//   large value: next, 0, data offset, 12, 0, length, name, data
//
// Names are zero-terminated and zero-filled to at least 4 bytes. RecordView
// reads a record of a buffer that may be damaged or crafted: every field it
// gives lies inside the buffer, or the record is reported as not valid.

#include <cstdint>
#include <cstring>

namespace tree_record {

constexpr uint32_t kNext = 0;
constexpr uint32_t kSmallLength = 4;
constexpr uint32_t kDataOffset = 5;
constexpr uint32_t kHeaderSize = 6;
constexpr uint32_t kParent = 8;
constexpr uint32_t kLargeLength = 8;
constexpr uint32_t kFirstChild = 12;
constexpr uint32_t kLastChild = 16;

constexpr uint8_t kNodeHeader = 20;
constexpr uint8_t kSmallHeader = 8;
constexpr uint8_t kLargeHeader = 12;
constexpr uint32_t kLargestSmallData = 255;
// The data offset is one byte.
constexpr uint32_t kLargestDataOffset = 255;
// Names with an index are assembled in a buffer of this size.
constexpr uint32_t kIndexedNameBuffer = 256;
// Every record takes at least this many bytes, so a sibling chain of a
// buffer holds at most size / kSmallestRecord records.
constexpr uint32_t kSmallestRecord = 12;

inline uint32_t ReadWord(const char* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

inline void WriteWord(char* at, uint32_t word) {
    std::memcpy(at, &word, 4);
}

// The hash of a stored name under which the indexes keep it, mixed with
// `seed` (a parent's offset, or 0).
inline uint32_t StoredNameHash(const char* name, uint32_t length, uint32_t seed) {
    uint32_t hash = 2166136261u ^ seed;
    for (uint32_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(name[i])) * 16777619u;
    return hash ^ (hash >> 15);
}

// Bytes a name of `length` characters takes with its terminator and fill.
inline uint32_t FilledNameSize(uint32_t length, uint32_t align) {
    uint32_t size = length + 1 < 4 ? 4 : length + 1;
    return align > 1 ? (size + align - 1) / align * align : size;
}

// A value of 1 to 255 bytes takes a small record, any other a large one.
inline bool IsSmallValue(uint32_t length) {
    return length >= 1 && length <= kLargestSmallData;
}

// Where a value's data starts in its record: after the header and the name,
// filled to a multiple of 4.
inline uint32_t DataOffsetFor(uint32_t nameLength, uint32_t length) {
    uint8_t header = IsSmallValue(length) ? kSmallHeader : kLargeHeader;
    return header + FilledNameSize(nameLength, 4);
}

class RecordView {
public:
    RecordView(const char* buffer, uint32_t size, uint32_t offset)
        : buffer_(buffer), size_(size), offset_(offset) {}

    // The offset is a multiple of 4 and the header lies inside. (Offset 0,
    // "none" in a link, is the root where a stream names it.)
    bool HasHeader() const {
        return offset_ % 4 == 0 && offset_ < size_ && size_ - offset_ >= 8 &&
               Byte(kHeaderSize) >= 8 && size_ - offset_ >= Byte(kHeaderSize) + 1u;
    }
    bool IsNode() const {
        return HasHeader() && Byte(kHeaderSize) == kNodeHeader && Byte(kDataOffset) == 0;
    }
    uint32_t Next() const { return Word(kNext); }
    // The name's first byte; at least one byte of it lies inside.
    const char* Name() const { return buffer_ + offset_ + Byte(kHeaderSize); }
    uint32_t FirstChild() const { return Word(kFirstChild); }
    uint32_t LastChild() const { return Word(kLastChild); }

    // Whether the stored name is the zero-terminated `name` of `length`
    // characters, whose first four bytes, zero-filled, are `prefix`; the
    // four bytes are compared as one word first.
    bool NameIs(const char* name, uint32_t length, uint32_t prefix) const {
        uint32_t at = offset_ + Byte(kHeaderSize);
        if (size_ - at < 4 || ReadWord(buffer_ + at) != prefix)
            return false;
        return size_ - at > length && std::memcmp(buffer_ + at, name, length) == 0 &&
               buffer_[at + length] == 0;
    }

    // A value's data, when data offset and length keep it inside the buffer.
    bool ValueData(const char*& data, uint32_t& length) const {
        uint8_t header = Byte(kHeaderSize);
        if (header == kSmallHeader)
            length = Byte(kSmallLength);
        else if (header == kLargeHeader && Byte(kSmallLength) == 0)
            length = Word(kLargeLength);
        else
            return false;
        uint32_t dataOffset = Byte(kDataOffset);
        if (dataOffset <= header || size_ - offset_ < dataOffset ||
            size_ - offset_ - dataOffset < length)
            return false;
        data = buffer_ + offset_ + dataOffset;
        return true;
    }

private:
    uint8_t Byte(uint32_t field) const { return static_cast<uint8_t>(buffer_[offset_ + field]); }
    // A node's fields lie inside its header, which IsNode checked; the
    // others inside the 8 bytes HasHeader checked, but the large length,
    // which the large header size covers.
    uint32_t Word(uint32_t field) const { return ReadWord(buffer_ + offset_ + field); }

    const char* buffer_;
    uint32_t size_;
    uint32_t offset_;
};

} // namespace tree_record
