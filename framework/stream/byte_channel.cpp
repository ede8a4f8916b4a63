#include "framework/stream/byte_channel.h"

#include "framework/memory/block.h"
#include "framework/memory/heap_memory.h"

namespace {

// Smallest block of a writing channel; a full block doubles.
constexpr uint32_t kFirstCapacity = 256;

} // namespace

TByteChannel::TByteChannel() = default;

TByteChannel::~TByteChannel() {
    Release();
}

void TByteChannel::Release() {
    FreeBlock(start_);
    start_ = position_ = end_ = capacity_ = nullptr;
}

uint32_t TByteChannel::Position() const {
    return static_cast<uint32_t>(position_ - start_);
}

void TByteChannel::GrowFor(uint32_t length) {
    uint32_t size = Size();
    uint32_t capacity = static_cast<uint32_t>(capacity_ - start_);
    if (length <= capacity - size)
        return;
    // The doubling runs in 64 bits so that it cannot wrap; 300 bytes into an empty channel take
    // 256 to 512.
    uint64_t wanted = capacity < kFirstCapacity ? kFirstCapacity : capacity;
    while (wanted - size < length)
        wanted *= 2;
    // A refused growth raises and leaves the channel as it was.
    uint32_t bytes = CheckedSize(wanted, 1);
    char* block = static_cast<char*>(ReallocateMemory(*CurrentHeap(), start_, bytes));
    start_ = block;
    // Size() would now mix the new start_ with the old end_, so the size taken before the
    // reallocation is used.
    end_ = position_ = block + size;
    capacity_ = block + bytes;
}

int32_t TByteChannel::Transfer(void* data, uint32_t length) {
    if (writing_) {
        GrowFor(length);
        if (data)
            BlockCopy(static_cast<int32_t>(length), data, end_);
        else
            BlockZero(end_, static_cast<int32_t>(length));
        end_ += length;
        position_ = end_;
        return static_cast<int32_t>(Size());
    }
    uint32_t available = static_cast<uint32_t>(end_ - position_);
    uint32_t copied = length < available ? length : available;
    BlockCopy(static_cast<int32_t>(copied), position_, data);
    // With 3 bytes left and 8 asked for, 3 are copied and the last 5 zeroed.
    BlockZero(static_cast<char*>(data) + copied, static_cast<int32_t>(length - copied));
    position_ += copied;
    return static_cast<int32_t>(copied);
}

char* TByteChannel::AppendSpace(uint32_t length) {
    GrowFor(length);
    char* at = end_;
    end_ += length;
    position_ = end_;
    return at;
}

void TByteChannel::Shorten(uint32_t size) {
    if (writing_ && size < Size())
        end_ = position_ = start_ + size;
}

void TByteChannel::ReadText(TString<char>& out) {
    out.Clear();
    if (writing_)
        return;
    const char* text = position_;
    while (position_ < end_ && *position_ != 0)
        ++position_;
    out = TString<char>(text, static_cast<int32_t>(position_ - text));
    if (position_ < end_)
        ++position_;
}

void TByteChannel::Load(const void* data, uint32_t size) {
    // The old block is freed here, so `data` must not point into this channel.
    StartWriting();
    Append(data, size);
    StartReading();
}

void TByteChannel::StartReading() {
    writing_ = false;
    position_ = start_;
}

void TByteChannel::StartWriting() {
    Release();
    writing_ = true;
}

void TByteChannel::SetReadPosition(const char* at) {
    if (!writing_)
        position_ = const_cast<char*>(at);
}
