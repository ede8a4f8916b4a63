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

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte of a word is its lowest");

// Whether one of the four bytes at `at` is 0x80 or above.
bool HasHighByte(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return (word & 0x80808080u) != 0;
}

// How many of the eight bytes at `at` come before the first one of 0x80 or
// above (8 when there is none): an ASCII run is taken a word at a time, and
// its end found without a test per byte.
int32_t AsciiPrefixOf8(const uint8_t* at) {
    uint32_t low, high;
    std::memcpy(&low, at, sizeof low);
    std::memcpy(&high, at + 4, sizeof high);
    low &= 0x80808080u;
    high &= 0x80808080u;
    if (low)
        return __builtin_ctz(low) >> 3;
    return high ? 4 + (__builtin_ctz(high) >> 3) : 8;
}

// Where a coder puts its units: counted only, or written into an area.
// PutAscii8 takes the first `ascii` of the eight bytes at `bytes`, all below
// 0x80, as units of their own value; the sink has room for eight.
struct CountOnly {
    int32_t counted = 0;
    bool HasRoom(int32_t) const { return true; }
    template <typename Unit> void Put(Unit) { ++counted; }
    void PutAscii8(const uint8_t*, int32_t ascii) { counted += ascii; }
};

template <typename Unit> struct WriteInto {
    Unit* at;
    const Unit* end;
    bool HasRoom(int32_t units) const { return end - at >= units; }
    void Put(Unit unit) { *at++ = unit; }
    // All eight are written, which takes no test per byte; the units past
    // the run are written over by what follows it.
    void PutAscii8(const uint8_t* bytes, int32_t ascii) {
        for (int32_t i = 0; i < 8; ++i)
            at[i] = static_cast<Unit>(bytes[i]);
        at += ascii;
    }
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
        // Runs of ASCII go eight bytes at a time; near the end of the source
        // or of the target, one at a time.
        if (end - at >= 8 && sink.HasRoom(8)) {
            const int32_t ascii = AsciiPrefixOf8(at);
            sink.PutAscii8(at, ascii);
            at += ascii;
            if (ascii == 8)
                continue;
        } else if (at[0] < 0x80) {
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

// The range the second byte of a well-formed character must lie in, by its
// first byte: it keeps out overlong forms, surrogates and code points above
// U+10FFFF. Bytes that start no character of two to four bytes have an empty
// range.
struct SecondByteRanges {
    uint8_t low[256];
    int8_t span[256]; // highest second byte less the lowest; -1: none
    constexpr SecondByteRanges() : low(), span() {
        for (int byte = 0; byte < 0x100; ++byte) {
            const int first = byte == 0xE0 ? 0xA0 : byte == 0xF0 ? 0x90 : 0x80;
            const int last = byte == 0xED ? 0x9F : byte == 0xF4 ? 0x8F : 0xBF;
            const bool starts = byte >= 0xC2 && byte <= 0xF4;
            low[byte] = static_cast<uint8_t>(starts ? first : 0);
            span[byte] = static_cast<int8_t>(starts ? last - first : -1);
        }
    }
};
constexpr SecondByteRanges kSecondByte;

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Counts the UTF-16 units of the well-formed characters at the start of
// [source, end) and advances `source` past them, to the first character that
// is ill-formed or incomplete, where the full decoder takes over and finds
// out which; the decoder counts the same units for these characters. The
// length of a character is taken by branches rather than from a table, so
// that the next character's position does not wait for the loads: the
// branches follow the text's script and are well predicted.
int32_t CountWellFormed(const char*& source, const char* sourceEnd) {
    const auto* at = reinterpret_cast<const uint8_t*>(source);
    const auto* const end = reinterpret_cast<const uint8_t*>(sourceEnd);
    int32_t units = 0;
    while (at < end) {
        const uint8_t lead = at[0];
        if (lead < 0x80) {
            if (end - at < 8) {
                ++at;
                ++units;
                continue;
            }
            const int32_t ascii = AsciiPrefixOf8(at);
            at += ascii;
            units += ascii;
            continue;
        }
        const int32_t left = static_cast<int32_t>(end - at);
        if (left < 2 ||
            static_cast<uint8_t>(at[1] - kSecondByte.low[lead]) > kSecondByte.span[lead])
            break;
        if (lead < 0xE0) {
            at += 2;
        } else if (lead < 0xF0) {
            if (left < 3 || !IsContinuation(at[2]))
                break;
            at += 3;
        } else {
            if (left < 4 || !IsContinuation(at[2]) || !IsContinuation(at[3]))
                break;
            at += 4;
            ++units; // a surrogate pair
        }
        ++units;
    }
    source = reinterpret_cast<const char*>(at);
    return units;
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
    if (count)
        *count += CountWellFormed(source, sourceEnd);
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
// its low byte, up to the first unit whose low byte is 0. The text has been
// checked by the count already, so the low byte comes straight from the
// bytes of a character: the low two bits of its second-to-last byte over the
// six of its last (a four-byte character's trailing surrogate keeps the code
// point's low ten bits; its leading one needs the code point). Writes the
// low bytes of the character at `at` (not ASCII), or returns false at a 0.
inline __attribute__((always_inline)) bool NarrowCharacter(const uint8_t*& at, char*& out) {
    uint8_t low;
    if (at[0] < 0xE0) {
        low = static_cast<uint8_t>(at[0] << 6 | (at[1] & 0x3F));
        at += 2;
    } else if (at[0] < 0xF0) {
        low = static_cast<uint8_t>(at[1] << 6 | (at[2] & 0x3F));
        at += 3;
    } else {
        const uint32_t codePoint =
            (at[0] & 0x07u) << 18 | (at[1] & 0x3Fu) << 12 | (at[2] & 0x3Fu) << 6 | (at[3] & 0x3Fu);
        const auto lead = static_cast<uint8_t>((codePoint - kFirstSupplementary) >> 10);
        if (lead == 0)
            return false;
        *out++ = static_cast<char>(lead);
        low = static_cast<uint8_t>(at[2] << 6 | (at[3] & 0x3F));
        at += 4;
    }
    if (low == 0)
        return false;
    *out++ = static_cast<char>(low);
    return true;
}

// The narrow form of the well-formed UTF-8 [at, end) into [out, outEnd),
// which holds a byte per unit; returns the end of what was written. ASCII
// runs are copied eight bytes at a time: as a unit takes at least one byte,
// the target has room for eight wherever the source has eight more and the
// target's room exceeds the bytes read by eight. A function of its own, so
// that its positions stay in registers.
__attribute__((noinline)) char* NarrowWellFormed(const uint8_t* at, const uint8_t* end, char* out,
                                                 const char* outEnd) {
    const int32_t sourceRoom = static_cast<int32_t>(end - at);
    const int32_t targetRoom = static_cast<int32_t>(outEnd - out);
    const int32_t room = sourceRoom < targetRoom ? sourceRoom : targetRoom;
    const uint8_t* const wordsBelow = at + (room >= 8 ? room - 7 : 0);
    while (at < wordsBelow) {
        if (at[0] < 0x80) {
            const int32_t ascii = AsciiPrefixOf8(at);
            std::memcpy(out, at, 8);
            at += ascii;
            out += ascii;
            if (ascii == 8)
                continue;
        }
        if (!NarrowCharacter(at, out))
            return out;
    }
    while (at < end) {
        if (at[0] < 0x80)
            *out++ = static_cast<char>(*at++);
        else if (!NarrowCharacter(at, out))
            break;
    }
    return out;
}

// `end` is where the count of `units` stopped. The target gets the capacity
// the wide-to-narrow conversion would give it.
void Utf8ToSingleByte(const char* text, const char* end, int32_t units, TString<char>& target) {
    target.Reserve(units <= kStringEnd / 2 ? 2 * units : units);
    char* out = target.GetBuffer();
    const char* written =
        NarrowWellFormed(reinterpret_cast<const uint8_t*>(text),
                         reinterpret_cast<const uint8_t*>(end), out, out + target.Capacity());
    target.SetLength(static_cast<int32_t>(written - out));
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
        Utf8ToSingleByte(text, source, units, target);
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
