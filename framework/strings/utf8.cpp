#include "framework/strings/utf8.h"

#include <cstring>

namespace {

constexpr uint32_t kLeadSurrogateFirst = 0xD800;
constexpr uint32_t kLeadSurrogateLast = 0xDBFF;
constexpr uint32_t kTrailSurrogateFirst = 0xDC00;
constexpr uint32_t kTrailSurrogateLast = 0xDFFF;
constexpr uint32_t kFirstSupplementary = 0x10000;

// Continuation bytes announced by a first byte, as the lenient decoder reads
// them (0xF8 and above announce sequences no legal text has).
int32_t ContinuationBytes(uint8_t first) {
    if (first < 0xC0)
        return 0;
    if (first < 0xE0)
        return 1;
    if (first < 0xF0)
        return 2;
    if (first < 0xF8)
        return 3;
    return first < 0xFC ? 4 : 5;
}

// What a sequence's bytes add up to beyond its code point, by length.
constexpr uint32_t kSequenceOffset[] = {0, 0x00000000, 0x00003080, 0x000E2080, 0x03C82080};

// First-byte marks of sequences by length.
constexpr uint8_t kFirstByteMark[] = {0, 0x00, 0xC0, 0xE0, 0xF0};

int32_t Utf8Length(uint32_t codePoint) {
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    return codePoint < kFirstSupplementary ? 3 : 4;
}

void WriteUtf8(uint32_t codePoint, int32_t length, char* out) {
    for (int32_t i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    out[0] = static_cast<char>(kFirstByteMark[length] | codePoint);
}

} // namespace

Utf8Result EncodeUtf8(const WideChar*& source, const WideChar* sourceEnd, char*& target,
                      const char* targetEnd, int32_t* count) {
    while (source < sourceEnd) {
        const WideChar* next = source;
        uint32_t codePoint = static_cast<uint16_t>(*next++);
        if (codePoint >= kLeadSurrogateFirst && codePoint <= kLeadSurrogateLast) {
            if (next == sourceEnd)
                return kUtf8SourceIncomplete;
            uint32_t trail = static_cast<uint16_t>(*next);
            if (trail >= kTrailSurrogateFirst && trail <= kTrailSurrogateLast) {
                codePoint = kFirstSupplementary + ((codePoint - kLeadSurrogateFirst) << 10) +
                            (trail - kTrailSurrogateFirst);
                ++next;
            }
        }
        int32_t length = Utf8Length(codePoint);
        if (count) {
            *count += length;
        } else {
            if (targetEnd - target < length)
                return kUtf8TargetFull;
            WriteUtf8(codePoint, length, target);
            target += length;
        }
        source = next;
    }
    return kUtf8Done;
}

Utf8Result DecodeUtf8(WideChar*& target, const char*& source, const char* sourceEnd,
                      const WideChar* targetEnd, int32_t* count) {
    while (source < sourceEnd) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(source);
        int32_t extra = ContinuationBytes(bytes[0]);
        if (extra >= sourceEnd - source)
            return kUtf8SourceIncomplete;
        if (!IsLegalUtf8Sequence(source, extra + 1))
            return kUtf8IllFormed;
        // A legal sequence is at most four bytes and never a surrogate or
        // beyond U+10FFFF.
        uint32_t codePoint = 0;
        for (int32_t i = 0; i <= extra; ++i)
            codePoint = (codePoint << 6) + bytes[i];
        codePoint -= kSequenceOffset[extra + 1];
        int32_t units = codePoint < kFirstSupplementary ? 1 : 2;
        if (count) {
            *count += units;
        } else {
            if (targetEnd - target < units)
                return kUtf8TargetFull;
            if (units == 1) {
                *target++ = static_cast<WideChar>(codePoint);
            } else {
                codePoint -= kFirstSupplementary;
                *target++ = static_cast<WideChar>(kLeadSurrogateFirst + (codePoint >> 10));
                *target++ = static_cast<WideChar>(kTrailSurrogateFirst + (codePoint & 0x3FF));
            }
        }
        source += extra + 1;
    }
    return kUtf8Done;
}

bool IsLegalUtf8Sequence(const char* bytes, int32_t length) {
    if (length < 1 || length > 4)
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    if ((b[0] >= 0x80 && b[0] < 0xC2) || b[0] > 0xF4)
        return false;
    if (ContinuationBytes(b[0]) != length - 1)
        return false;
    for (int32_t i = 1; i < length; ++i)
        if (b[i] < 0x80 || b[i] > 0xBF)
            return false;
    switch (b[0]) {
    case 0xE0:
        return b[1] >= 0xA0;
    case 0xED:
        return b[1] <= 0x9F;
    case 0xF0:
        return b[1] >= 0x90;
    case 0xF4:
        return b[1] <= 0x8F;
    default:
        return true;
    }
}

void ToUtf8(TString<char>& target, const char* text) {
    target.Clear();
    if (!text || *text == 0)
        return;
    TString<WideChar> wide(text);
    const WideChar* source = wide.Text();
    const WideChar* sourceEnd = source + wide.Length();
    char* none = nullptr;
    int32_t count = 0;
    EncodeUtf8(source, sourceEnd, none, nullptr, &count);
    if (count == 0)
        return;
    target.Reserve(count);
    char* out = target.GetBuffer();
    source = wide.Text();
    EncodeUtf8(source, sourceEnd, out, out + count, nullptr);
    target.SetLength(count);
}

TString<char> MakeUtf8(const char* text) {
    TString<char> utf8;
    ToUtf8(utf8, text);
    return utf8;
}

void FromUtf8(const char* text, TString<char>& target) {
    target.Clear();
    if (!text || *text == 0)
        return;
    const char* sourceEnd = text + std::strlen(text);
    const char* source = text;
    WideChar* none = nullptr;
    int32_t count = 0;
    DecodeUtf8(none, source, sourceEnd, nullptr, &count);
    if (count == 0)
        return;
    TString<WideChar> wide;
    wide.Reserve(count);
    WideChar* out = wide.GetBuffer();
    source = text;
    DecodeUtf8(out, source, sourceEnd, out + count, nullptr);
    wide.SetLength(count);
    target = TString<char>(wide.Text(), count);
}
