#pragma once
// TByteChannel: the byte sequence under a tree stream. A writing channel
// appends to a growable heap buffer; a reading channel reads a buffer it was
// loaded with, a private copy, never past its end. The buffer may move while
// it grows, so users keep offsets from its start, read through BufferStart.
//
// Numbers are kept little-endian; with the swap flag set a stream stores
// them big-endian.

#include "framework/strings/tstring.h"

#include <cstdint>

class TByteChannel {
public:
    // An empty writing channel.
    TByteChannel();
    virtual ~TByteChannel();
    TByteChannel(const TByteChannel&) = delete;
    TByteChannel& operator=(const TByteChannel&) = delete;

    // The current position as a byte count from the buffer start: the data
    // size of a writing channel, the next byte to read of a reading one.
    virtual uint32_t Position() const;
    // Writing: appends `length` bytes (zeros for a null `data`, to be filled
    // in later) and returns the new data size. Reading: copies up to `length`
    // bytes from the position into `data` and advances; bytes beyond the
    // buffer's end are given as zeros. Returns the bytes copied.
    virtual int32_t Transfer(void* data, uint32_t length);
    // Transfer on a writing channel, for data the caller cannot change.
    int32_t Append(const void* data, uint32_t length) {
        return Transfer(const_cast<void*>(data), length);
    }
    // Writing: room for `length` more bytes without growing again.
    void Reserve(uint32_t length) { GrowFor(length); }
    // Writing: appends `length` bytes as they lie in the block, which the
    // caller fills at once, and gives the first of them (valid until the
    // next append).
    char* AppendSpace(uint32_t length);
    // Writing: drops the bytes after the first `size` (no more than written).
    void Shorten(uint32_t size);
    // Reading: the zero-terminated text at the position (ended by the buffer's
    // end when no zero follows), the position then after its terminator.
    // A writing channel gives the empty text.
    virtual void ReadText(TString<char>& out);

    // Becomes a reading channel over a copy of `size` bytes of `data`.
    void Load(const void* data, uint32_t size);
    // Becomes a reading channel over what was written, from its first byte.
    void StartReading();
    // Becomes an empty writing channel.
    void StartWriting();

    bool IsWriting() const { return writing_; }
    bool Swap() const { return swap_ != 0; }
    void SetSwap(bool swap) { swap_ = swap ? 1 : 0; }
    // The bytes written, or loaded.
    uint32_t Size() const { return static_cast<uint32_t>(end_ - start_); }
    char* BufferStart() const { return start_; }
    char* const* BufferStartField() const { return &start_; }
    // Moves the read position to `at`, which lies in the buffer; a writing
    // channel keeps appending at its end.
    void SetReadPosition(const char* at);

private:
    void Release();
    void GrowFor(uint32_t length);

    uint32_t swap_ = 0;
    char* start_ = nullptr;
    char* position_ = nullptr;
    char* end_ = nullptr;      // end of the data
    char* capacity_ = nullptr; // end of the block (writing)
    bool writing_ = true;
};
