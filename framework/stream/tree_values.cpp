// The values of a tree stream in the plain and the binary form, and the
// reading of values that hold text.

#include "framework/stream/stream_names.h"
#include "framework/stream/tree_records.h"
#include "framework/stream/tree_stream.h"
#include "framework/stream/wide_utf8.h"
#include "framework/stream/xml_text.h"
#include "framework/strings/number_text.h"
#include "framework/strings/utf8.h"

#include <cstring>

using namespace tree_record;

namespace {

const char kNumber64Name[] = "v64";
const char kNumber32Name[] = "val";

// The `size` low bytes of `value` in stored order: little-endian, or
// big-endian with swap.
void NumberBytes(uint64_t value, uint32_t size, bool swap, uint8_t* bytes) {
    for (uint32_t i = 0; i < size; ++i)
        bytes[swap ? size - 1 - i : i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t NumberOfBytes(const uint8_t* bytes, uint32_t size, bool swap) {
    uint64_t value = 0;
    for (uint32_t i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(bytes[swap ? size - 1 - i : i]) << (8 * i);
    return value;
}

} // namespace

// ---- writing

void TTreeStream::WriteValue(const void* data, uint32_t length, const char* name, int32_t index) {
    if (mode_ == kXmlText) {
        CheckElementName(name, index);
        WriteElement(depth_, Base64Text(data, length).Text(), name, index);
    } else if (mode_ == kPlainStream) {
        AppendNumberBytes(length, 4);
        channel_.Append(data, length);
    } else {
        AppendValue(TWantedName(AfterFirstColon(name), index).Text(), data, length);
    }
}

// A small record for 1 to 255 bytes, a large one for the others; the data
// offset of either must fit its byte.
void TTreeStream::AppendValue(const char* storedName, const void* data, uint32_t length) {
    CheckWritable();
    auto nameLength = static_cast<uint32_t>(TextLength(storedName));
    uint32_t dataOffset = DataOffsetFor(nameLength, length);
    if (dataOffset > kLargestDataOffset)
        RefuseName();
    bool small = IsSmallValue(length);
    uint8_t header = small ? kSmallHeader : kLargeHeader;
    uint32_t offset;
    char* record = AppendRecord(dataOffset + length, dataOffset, offset);
    std::memcpy(record + header, storedName, nameLength);
    if (length)
        std::memcpy(record + dataOffset, data, length);
    record[kSmallLength] = static_cast<char>(small ? length : 0);
    record[kDataOffset] = static_cast<char>(dataOffset);
    record[kHeaderSize] = static_cast<char>(header);
    if (!small)
        WriteWord(record + kLargeLength, length);
    LinkAppended(offset);
}

void TTreeStream::WriteString(int32_t index, const char* text, const char* name) {
    if (!text)
        text = "";
    if (mode_ == kXmlText)
        WriteUtf8Element(MakeUtf8(text).Text(), name, index);
    else if (mode_ == kPlainStream)
        channel_.Append(text, static_cast<uint32_t>(TextLength(text)) + 1);
    else
        WriteValue(text, static_cast<uint32_t>(TextLength(text)) + 1, name, index);
}

void TTreeStream::WriteWideString(int32_t index, const WideChar* text, const char* name) {
    if (mode_ == kPlainStream)
        return;
    TString<char> utf8 = WideToUtf8(text ? text : KV_WIDE(""));
    if (mode_ == kXmlText)
        WriteUtf8Element(utf8.Text(), name, index);
    else
        WriteValue(utf8.Text(), static_cast<uint32_t>(utf8.Length()) + 1, name, index);
}

void TTreeStream::WriteNumber64(int64_t value) {
    if (mode_ == kXmlText) {
        char digits[kInt64TextSize];
        FormatInt64(0, digits, value, 0);
        WriteElement(depth_, digits, kNumber64Name, 0);
        return;
    }
    uint8_t bytes[8];
    NumberBytes(static_cast<uint64_t>(value), 8, channel_.Swap(), bytes);
    if (mode_ == kPlainStream)
        channel_.Append(bytes, 8);
    else
        AppendValue(kNumber64Name, bytes, 8);
}

void TTreeStream::AppendNumberBytes(uint64_t value, uint32_t size) {
    uint8_t bytes[8];
    NumberBytes(value, size, channel_.Swap(), bytes);
    channel_.Append(bytes, size);
}

// ---- reading

TTreeStream::ValueView TTreeStream::FindValueView(const char* name) {
    ValueView view;
    uint32_t found = FindChild(0, MapName(name).Text(), true);
    if (found && RecordView(*base_, Size(), found).ValueData(view.data, view.length))
        channel_.SetReadPosition(view.data);
    else
        view = ValueView();
    return view;
}

const char* TTreeStream::FindValue(const char* name) {
    return FindValueView(name).data;
}

const TTreeStream::InOrderNames& TTreeStream::MappedInOrder(const char* const* names,
                                                            int32_t count) {
    InOrderNames& known = inOrderNames_;
    if (known.names == names && known.count == count && known.textValues == textValues_)
        return known;
    for (int32_t i = 0; i < count; ++i) {
        known.mapped[i] = MapName(names[i]);
        known.prefixes[i] = TWantedName(known.mapped[i].Text(), 0).Prefix();
    }
    known.names = names;
    known.count = count;
    known.textValues = textValues_;
    return known;
}

int32_t TTreeStream::ReadValuesInOrder(const char* const* names, int32_t count, int32_t least,
                                       ValueView* values) {
    if (count > kMostValuesInOrder || !IsReadableTree())
        return -1;
    const InOrderNames& mapped = MappedInOrder(names, count);
    uint32_t offset = RecordView(*base_, Size(), current_).FirstChild();
    uint32_t last = 0;
    int32_t read = 0;
    for (; read < count && offset != 0; ++read) {
        RecordView record(*base_, Size(), offset);
        const TString<char>& name = mapped.mapped[read];
        if (!record.HasHeader() ||
            !record.NameIs(name.Text(), static_cast<uint32_t>(name.Length()),
                           mapped.prefixes[read]) ||
            !record.ValueData(values[read].data, values[read].length))
            return -1;
        last = offset;
        offset = record.Next();
    }
    if (offset != 0 || read < least)
        return -1;
    // A name that was not there leaves the cursor at none.
    SetCursor(read == count ? last : 0, current_);
    if (read > 0)
        channel_.SetReadPosition(values[read - 1].data);
    return read;
}

namespace {

// A value's text ends at its first zero or with its data.
uint32_t TextLengthIn(const TTreeStream::ValueView& value) {
    const void* zero = std::memchr(value.data, 0, value.length);
    return zero ? static_cast<uint32_t>(static_cast<const char*>(zero) - value.data) : value.length;
}

// Every narrow code page keeps ASCII as it is, so UTF-8 made only of ASCII
// is already the narrow text.
bool IsAsciiText(const char* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

// Up to 18 digits cannot leave the 64-bit range.
bool ShortDecimal(const char* text, uint32_t length, int64_t& number) {
    uint32_t first = length > 0 && text[0] == '-' ? 1 : 0;
    if (length == first || length - first > 18)
        return false;
    int64_t magnitude = 0;
    for (uint32_t i = first; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    number = first ? -magnitude : magnitude;
    return true;
}

} // namespace

const char* TTreeStream::ValueText(const ValueView& value, TString<char>& scratch) const {
    uint32_t length = TextLengthIn(value);
    bool terminated = length < value.length;
    if (!textValues_ || IsAsciiText(value.data, length)) {
        if (terminated)
            return value.data;
        scratch = TString<char>(value.data, static_cast<int32_t>(length));
    } else if (terminated) {
        FromUtf8(value.data, scratch);
    } else {
        FromUtf8(TString<char>(value.data, static_cast<int32_t>(length)).Text(), scratch);
    }
    return scratch.Text();
}

// A decimal text is read as ParseInt64 reads it; the form the writer gives
// (an optional '-' and up to 18 digits, nothing else) is read where it
// stands.
int64_t TTreeStream::ValueNumber64(const ValueView& value) const {
    if (!textValues_)
        return static_cast<int64_t>(NumberOfValue(value, 8));
    uint32_t length = TextLengthIn(value);
    int64_t number;
    if (ShortDecimal(value.data, length, number))
        return number;
    return ParseInt64(TString<char>(value.data, static_cast<int32_t>(length)));
}

bool TTreeStream::ValueWideText(const ValueView& value, TString<WideChar>& out) const {
    return Utf8ToWide(value.data, static_cast<int32_t>(TextLengthIn(value)), out);
}

// A text that ends inside its value is taken from where it stands.
void TTreeStream::ReadString(TString<char>& out, const char* defaultText, const char* name) {
    out.Clear();
    if (mode_ == kPlainStream) {
        channel_.ReadText(out);
        return;
    }
    ValueView value = FindValueView(name);
    if (!value.data) {
        out = defaultText ? defaultText : "";
        return;
    }
    const char* text = ValueText(value, out);
    if (text != out.Text())
        out = text;
}

bool TTreeStream::ReadWideString(TString<WideChar>& out, const char* name) {
    if (mode_ == kPlainStream)
        return false;
    ValueView value = FindValueView(name);
    return value.data && ValueWideText(value, out);
}

// The `size` bytes of a value's number; 0 for a value with fewer bytes.
uint64_t TTreeStream::NumberOfValue(const ValueView& value, uint32_t size) const {
    if (value.length < size)
        return 0;
    return NumberOfBytes(reinterpret_cast<const uint8_t*>(value.data), size, channel_.Swap());
}

// The number's bytes from the plain stream, or from the value `name`;
// 0 for a missing value or one with fewer bytes.
uint64_t TTreeStream::ReadNumberData(const char* name, uint32_t size) {
    if (mode_ == kPlainStream) {
        uint8_t bytes[8] = {};
        channel_.Transfer(bytes, size);
        return NumberOfBytes(bytes, size, channel_.Swap());
    }
    ValueView value = FindValueView(name);
    return value.data ? NumberOfValue(value, size) : 0;
}

// The decimal text of a value that holds text, "0" when it is missing.
int64_t TTreeStream::ReadTextNumber(const char* name) {
    ValueView value = FindValueView(name);
    return value.data ? ValueNumber64(value) : 0;
}

int32_t TTreeStream::ReadNumber32() {
    if (textValues_ && mode_ != kPlainStream)
        return static_cast<int32_t>(static_cast<uint32_t>(ReadTextNumber(kNumber32Name)));
    return static_cast<int32_t>(static_cast<uint32_t>(ReadNumberData(kNumber32Name, 4)));
}

int64_t TTreeStream::ReadNumber64() {
    if (textValues_ && mode_ != kPlainStream)
        return ReadTextNumber(kNumber64Name);
    return static_cast<int64_t>(ReadNumberData(kNumber64Name, 8));
}

// A plain stream has no names to look at: its next 8 bytes are taken for the
// number, as the writer of a plain stream writes one.
bool TTreeStream::HasNumber64() {
    if (mode_ == kPlainStream)
        return true;
    return FindChild(0, MapName(kNumber64Name).Text(), false) != 0;
}
