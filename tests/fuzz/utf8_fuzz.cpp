// Fuzz target of the UTF-8 coder: decodes and encodes arbitrary input into
// areas of exactly the counted size, and checks that counting and writing
// agree and that ANSI text survives the trip through UTF-8.

#include "framework/strings/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void FuzzDecode(const char* bytes, size_t size) {
    const char* source = bytes;
    WideChar* none = nullptr;
    int32_t count = 0;
    Utf8Result counted = DecodeUtf8(none, source, bytes + size, nullptr, &count);
    const char* countedEnd = source;

    std::unique_ptr<WideChar[]> units(new WideChar[count > 0 ? count : 1]);
    WideChar* target = units.get();
    source = bytes;
    Utf8Result written = DecodeUtf8(target, source, bytes + size, units.get() + count, nullptr);
    Require(written == counted && source == countedEnd && target - units.get() == count);

    // Whatever decoded encodes back to the bytes it came from.
    const WideChar* wide = units.get();
    int32_t length = 0;
    char* nothing = nullptr;
    Require(EncodeUtf8(wide, units.get() + count, nothing, nullptr, &length) == kUtf8Done);
    Require(length == countedEnd - bytes);
    std::unique_ptr<char[]> again(new char[length > 0 ? length : 1]);
    char* out = again.get();
    wide = units.get();
    Require(EncodeUtf8(wide, units.get() + count, out, again.get() + length, nullptr) == kUtf8Done);
    Require(std::memcmp(again.get(), bytes, static_cast<size_t>(length)) == 0);

    for (int32_t take = 1; take <= 4 && static_cast<size_t>(take) <= size; ++take)
        IsLegalUtf8Sequence(bytes, take);
}

void FuzzEncode(const uint8_t* data, size_t size) {
    size_t unitCount = size / 2;
    std::unique_ptr<WideChar[]> units(new WideChar[unitCount > 0 ? unitCount : 1]);
    for (size_t i = 0; i < unitCount; ++i)
        units[i] = static_cast<WideChar>(data[2 * i] | data[2 * i + 1] << 8);
    const WideChar* source = units.get();
    const WideChar* end = units.get() + unitCount;
    char* none = nullptr;
    int32_t count = 0;
    Utf8Result counted = EncodeUtf8(source, end, none, nullptr, &count);
    const WideChar* countedEnd = source;

    std::unique_ptr<char[]> bytes(new char[count > 0 ? count : 1]);
    char* target = bytes.get();
    source = units.get();
    Utf8Result written = EncodeUtf8(source, end, target, bytes.get() + count, nullptr);
    Require(written == counted && source == countedEnd && target - bytes.get() == count);
    // One byte short stops with a full target.
    if (count > 0) {
        target = bytes.get();
        source = units.get();
        Require(EncodeUtf8(source, end, target, bytes.get() + count - 1, nullptr) ==
                kUtf8TargetFull);
    }
}

// Narrow text with its terminator in a block of exactly that size.
std::unique_ptr<char[]> Terminated(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = 0;
    return text;
}

void FuzzStrings(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> text = Terminated(data, size);
    TString<char> ansi;
    FromUtf8(text.get(), ansi);
    TString<char> utf8;
    ToUtf8(utf8, text.get());
    // The POSIX ANSI code page is single-byte, so every byte survives.
    TString<char> back;
    FromUtf8(utf8.Text(), back);
    Require(back.Length() == static_cast<int32_t>(std::strlen(text.get())));
    Require(std::memcmp(back.Text(), text.get(), static_cast<size_t>(back.Length())) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDecode(reinterpret_cast<const char*>(data), size);
    FuzzEncode(data, size);
    FuzzStrings(data, size);
    return 0;
}
