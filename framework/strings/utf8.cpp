#include "framework/strings/utf8.h"

#include "framework/strings/string_code_page.h"

#include <cstring>

namespace {

constexpr uint32_t kLeadSurrogateFirst = 0xD800;
constexpr uint32_t kLeadSurrogateLast = 0xDBFF;
constexpr uint32_t kTrailSurrogateFirst = 0xDC00;
constexpr uint32_t kTrailSurrogateLast = 0xDFFF;
constexpr uint32_t kFirstSupplementary = 0x10000;

// Continuation bytes announced by each first byte, as the lenient decoder
// reads them (0xF8 and above announce sequences no legal text has).
struct ContinuationTable {
    uint8_t extra[256];
    constexpr ContinuationTable() : extra() {
        for (int byte = 0xC0; byte < 0x100; ++byte)
            extra[byte] = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : byte < 0xF8 ? 3 : byte < 0xFC ? 4 : 5;
    }
};
constexpr ContinuationTable kContinuation;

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

// Whether one of the four bytes at `at` is 0x80 or above.
bool HasHighByte(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return (word & 0x80808080u) != 0;
}

// Where a coder puts its units: counted only, or written into an area.
struct CountOnly {
    int32_t counted = 0;
    bool HasRoom(int32_t) const { return true; }
    template <typename Unit> void Put(Unit) { ++counted; }
};

template <typename Unit> struct WriteInto {
    Unit* at;
    const Unit* end;
    bool HasRoom(int32_t units) const { return end - at >= units; }
    void Put(Unit unit) { *at++ = unit; }
};

template <typename Sink> void PutUtf8(uint32_t codePoint, int32_t length, Sink& sink) {
    int32_t shift = 6 * (length - 1);
    sink.Put(static_cast<char>(kFirstByteMark[length] | codePoint >> shift));
    for (shift -= 6; shift >= 0; shift -= 6)
        sink.Put(static_cast<char>(0x80 | ((codePoint >> shift) & 0x3F)));
}

// Well-formedness of a sequence whose length matches its first byte.
bool LegalSequence(const uint8_t* b, int32_t length) {
    if ((b[0] >= 0x80 && b[0] < 0xC2) || b[0] > 0xF4)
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

// The coders work on local copies of the source position and of the sink:
// the byte accesses could alias anything reached through a reference, which
// would force every update through memory.
template <typename Sink>
Utf8Result Encode(const WideChar*& source, const WideChar* sourceEnd, Sink& output) {
    Sink sink = output;
    const WideChar* at = source;
    Utf8Result result = kUtf8Done;
    while (at < sourceEnd) {
        uint32_t codePoint = static_cast<uint16_t>(*at);
        const WideChar* next = at + 1;
        if (codePoint >= kLeadSurrogateFirst && codePoint <= kLeadSurrogateLast) {
            if (next == sourceEnd) {
                result = kUtf8SourceIncomplete;
                break;
            }
            uint32_t trail = static_cast<uint16_t>(*next);
            if (trail >= kTrailSurrogateFirst && trail <= kTrailSurrogateLast) {
                codePoint = kFirstSupplementary + ((codePoint - kLeadSurrogateFirst) << 10) +
                            (trail - kTrailSurrogateFirst);
                ++next;
            }
        }
        int32_t length = Utf8Length(codePoint);
        if (!sink.HasRoom(length)) {
            result = kUtf8TargetFull;
            break;
        }
        if (length == 1)
            sink.Put(static_cast<char>(codePoint));
        else
            PutUtf8(codePoint, length, sink);
        at = next;
    }
    source = at;
    output = sink;
    return result;
}

template <typename Sink>
Utf8Result Decode(const char*& source, const char* sourceEnd, Sink& output) {
    Sink sink = output;
    const auto* at = reinterpret_cast<const uint8_t*>(source);
    const auto* end = reinterpret_cast<const uint8_t*>(sourceEnd);
    Utf8Result result = kUtf8Done;
    while (at < end) {
        // Runs of ASCII go four bytes at a time.
        while (end - at >= 4 && sink.HasRoom(4) && !HasHighByte(at)) {
            for (int32_t i = 0; i < 4; ++i)
                sink.Put(static_cast<WideChar>(at[i]));
            at += 4;
        }
        if (at == end)
            break;
        if (at[0] < 0x80) {
            if (!sink.HasRoom(1)) {
                result = kUtf8TargetFull;
                break;
            }
            sink.Put(static_cast<WideChar>(*at++));
            continue;
        }
        // Two-byte characters (U+0080 to U+07FF) are the common case of
        // European text; they need no table.
        if (at[0] >= 0xC2 && at[0] < 0xE0 && end - at >= 2 && (at[1] & 0xC0) == 0x80) {
            if (!sink.HasRoom(1)) {
                result = kUtf8TargetFull;
                break;
            }
            sink.Put(static_cast<WideChar>((at[0] & 0x1F) << 6 | (at[1] & 0x3F)));
            at += 2;
            continue;
        }
        int32_t extra = kContinuation.extra[at[0]];
        if (extra >= end - at) {
            result = kUtf8SourceIncomplete;
            break;
        }
        if (extra > 3 || !LegalSequence(at, extra + 1)) {
            result = kUtf8IllFormed;
            break;
        }
        // A legal sequence is never a surrogate code point or beyond U+10FFFF.
        uint32_t codePoint = 0;
        for (int32_t i = 0; i <= extra; ++i)
            codePoint = (codePoint << 6) + at[i];
        codePoint -= kSequenceOffset[extra + 1];
        int32_t units = codePoint < kFirstSupplementary ? 1 : 2;
        if (!sink.HasRoom(units)) {
            result = kUtf8TargetFull;
            break;
        }
        if (units == 1) {
            sink.Put(static_cast<WideChar>(codePoint));
        } else {
            codePoint -= kFirstSupplementary;
            sink.Put(static_cast<WideChar>(kLeadSurrogateFirst + (codePoint >> 10)));
            sink.Put(static_cast<WideChar>(kTrailSurrogateFirst + (codePoint & 0x3FF)));
        }
        at += extra + 1;
    }
    source = reinterpret_cast<const char*>(at);
    output = sink;
    return result;
}

// Runs `code` (sink -> result) counting into *count when it is given, else
// writing into [target, targetEnd) and advancing target.
template <typename Unit, typename Code>
Utf8Result CountOrWrite(Unit*& target, const Unit* targetEnd, int32_t* count, const Code& code) {
    if (count) {
        CountOnly counter;
        Utf8Result result = code(counter);
        *count += counter.counted;
        return result;
    }
    WriteInto<Unit> writer{target, targetEnd};
    Utf8Result result = code(writer);
    target = writer.at;
    return result;
}

} // namespace

Utf8Result EncodeUtf8(const WideChar*& source, const WideChar* sourceEnd, char*& target,
                      const char* targetEnd, int32_t* count) {
    return CountOrWrite(target, targetEnd, count,
                        [&](auto& sink) { return Encode(source, sourceEnd, sink); });
}

Utf8Result DecodeUtf8(WideChar*& target, const char*& source, const char* sourceEnd,
                      const WideChar* targetEnd, int32_t* count) {
    return CountOrWrite(target, targetEnd, count,
                        [&](auto& sink) { return Decode(source, sourceEnd, sink); });
}

bool IsLegalUtf8Sequence(const char* bytes, int32_t length) {
    if (length < 1 || length > 4)
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    return kContinuation.extra[b[0]] == length - 1 && LegalSequence(b, length);
}

namespace {

// Single-byte ANSI text widens byte by byte, so its UTF-8 form comes straight
// from the bytes: one for a byte below 0x80, two for one above.
void SingleByteToUtf8(TString<char>& target, const char* text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    int32_t length = TextLength(text);
    int32_t count = length;
    int32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint32_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        // One in the low bit of each byte that is 0x80 or above, summed.
        count += static_cast<int32_t>((((word >> 7) & 0x01010101u) * 0x01010101u) >> 24);
    }
    for (; i < length; ++i)
        count += bytes[i] >> 7;

    target.Reserve(count);
    WriteInto<char> writer{target.GetBuffer(), target.Text() + count};
    for (i = 0; i < length;) {
        if (i + 4 <= length && !HasHighByte(bytes + i)) {
            std::memcpy(writer.at, bytes + i, 4);
            writer.at += 4;
            i += 4;
        } else if (bytes[i] < 0x80) {
            writer.Put(static_cast<char>(bytes[i++]));
        } else {
            PutUtf8(bytes[i++], 2, writer);
        }
    }
    target.SetLength(count);
}

void WideToUtf8(TString<char>& target, const char* text) {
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

// With a single-byte ANSI code page the narrow form of each decoded unit is
// its low byte, up to the first unit whose low byte is 0. This sink writes
// them as the decoder delivers them, so no wide string is needed, and takes
// nothing more once it has met such a unit.
struct NarrowLowBytes {
    char* at;
    bool ended = false;
    bool HasRoom(int32_t) const { return !ended; }
    void Put(WideChar unit) {
        ended = ended || (unit & 0xFF) == 0;
        if (!ended)
            *at++ = static_cast<char>(unit & 0xFF);
    }
};

// The target gets the capacity the wide-to-narrow conversion would give it.
void Utf8ToSingleByte(const char* text, const char* end, int32_t units, TString<char>& target) {
    target.Reserve(units <= kStringEnd / 2 ? 2 * units : units);
    char* out = target.GetBuffer();
    NarrowLowBytes narrow{out};
    Decode(text, end, narrow);
    target.SetLength(static_cast<int32_t>(narrow.at - out));
}

void Utf8ThroughWide(const char* text, const char* end, TString<char>& target) {
    TString<WideChar> wide;
    WideFromUtf8(text, static_cast<int32_t>(end - text), wide);
    target = TString<char>(wide.Text(), wide.Length());
}

} // namespace

void ToUtf8(TString<char>& target, const char* text) {
    target.Clear();
    if (!text || *text == 0)
        return;
    if (ConvertsByteByByte())
        SingleByteToUtf8(target, text);
    else
        WideToUtf8(target, text);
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
    const char* end = text + std::strlen(text);
    const char* source = text;
    WideChar* none = nullptr;
    int32_t units = 0;
    DecodeUtf8(none, source, end, nullptr, &units);
    if (units == 0)
        return;
    if (ConvertsByteByByte())
        Utf8ToSingleByte(text, end, units, target);
    else
        Utf8ThroughWide(text, end, target);
}

Utf8Result WideFromUtf8(const char* text, int32_t count, TString<WideChar>& target) {
    const char* const end = text + count;
    const char* source = text;
    WideChar* none = nullptr;
    int32_t units = 0;
    Utf8Result result = DecodeUtf8(none, source, end, nullptr, &units);
    target.Clear();
    target.Reserve(units);
    WideChar* out = target.GetBuffer();
    source = text;
    DecodeUtf8(out, source, end, out + units, nullptr);
    target.SetLength(units);
    return result;
}
