// Records whose kind is learnt at their end, as a reader of nested text
// learns whether an element holds elements: the name is written once, where
// a small value keeps it, the data after it as it comes, and the record is
// laid out as a value or a node at the end, in place.

#include "framework/stream/tree_records.h"
#include "framework/stream/tree_stream.h"

#include <cstring>

using namespace tree_record;

TTreeStream::PendingRecord TTreeStream::BeginRecord(uint32_t nameLength) {
    CheckWritable();
    PendingRecord record;
    record.start = channel_.Size();
    record.nameLength = nameLength;
    uint32_t room = kSmallHeader + FilledNameSize(nameLength, 4);
    AppendRecord(room, room, record.offset);
    return record;
}

char* TTreeStream::PendingName(const PendingRecord& record) const {
    return *base_ + record.offset + kSmallHeader;
}

bool TTreeStream::EndAsValue(const PendingRecord& record) {
    uint32_t nameRoom = FilledNameSize(record.nameLength, 4);
    uint32_t length = Size() - record.offset - kSmallHeader - nameRoom;
    uint32_t dataOffset = DataOffsetFor(record.nameLength, length);
    if (dataOffset > kLargestDataOffset) {
        channel_.Shorten(record.start);
        return false;
    }
    bool small = IsSmallValue(length);
    if (!small) {
        // The large header is 4 bytes longer: name and data move up.
        channel_.AppendSpace(kLargeHeader - kSmallHeader);
        char* at = *base_ + record.offset;
        std::memmove(at + kLargeHeader, at + kSmallHeader, nameRoom + length);
        WriteWord(at + kLargeLength, length);
    }
    char* at = *base_ + record.offset;
    at[kSmallLength] = static_cast<char>(small ? length : 0);
    at[kDataOffset] = static_cast<char>(dataOffset);
    at[kHeaderSize] = static_cast<char>(small ? kSmallHeader : kLargeHeader);
    LinkAppended(record.offset);
    return true;
}

void TTreeStream::EndAsNode(const PendingRecord& record) {
    uint32_t size = kNodeHeader + FilledNameSize(record.nameLength, 0);
    uint32_t end = record.offset + size;
    if (end > Size())
        channel_.AppendSpace(end - Size());
    else
        channel_.Shorten(end);
    char* at = *base_ + record.offset;
    std::memmove(at + kNodeHeader, at + kSmallHeader, record.nameLength);
    std::memset(at + kNodeHeader + record.nameLength, 0, size - kNodeHeader - record.nameLength);
    std::memset(at + kSmallHeader, 0, kNodeHeader - kSmallHeader);
    at[kHeaderSize] = static_cast<char>(kNodeHeader);
    WriteWord(at + kParent, current_);
    LinkAppended(record.offset);
    nodeIndex_.Add(*base_, current_, at + kNodeHeader, record.nameLength, record.offset);
    current_ = record.offset;
}
