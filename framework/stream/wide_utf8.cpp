#include "framework/stream/wide_utf8.h"

#include "framework/strings/utf8.h"

// The encoder stops before a lone surrogate that ends the text; it is added
// here.
TString<char> WideToUtf8(const WideChar* text) {
    const WideChar* end = text + TextLength(text);
    const WideChar* source = text;
    char* none = nullptr;
    int32_t count = 0;
    EncodeUtf8(source, end, none, nullptr, &count);
    bool loneAtEnd = source != end;
    TString<char> utf8;
    // The 3 extra bytes are room for a lone surrogate at the end, which the count leaves out:
    // 0xD800 becomes ED A0 80.
    utf8.Reserve(count + 3);
    char* target = utf8.GetBuffer();
    source = text;
    EncodeUtf8(source, end, target, target + count, nullptr);
    if (loneAtEnd) {
        uint32_t unit = static_cast<uint16_t>(*source);
        *target++ = static_cast<char>(0xE0 | (unit >> 12));
        *target++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *target++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    utf8.SetLength(static_cast<int32_t>(target - utf8.Text()));
    return utf8;
}

namespace {

bool IsHighSurrogate(WideChar unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// The surrogate that the three bytes at `at` encode by its value (ED A0..BF
// 80..BF), as the encoder writes one without its partner; 0 for any others.
WideChar EncodedSurrogate(const char* at, const char* end) {
    if (end - at < 3)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(at);
    if (bytes[0] != 0xED || bytes[1] < 0xA0 || bytes[1] > 0xBF || (bytes[2] & 0xC0) != 0x80)
        return 0;
    return static_cast<WideChar>(0xD000 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
}

} // namespace

// The decoder stops at each encoded surrogate, which is taken here. A high
// one followed by a low one would be a pair, which the encoder writes as one
// four-byte character: such a text is not one the encoder made.
bool Utf8ToWide(const char* text, int32_t length, TString<WideChar>& out) {
    TString<WideChar> wide;
    if (length > 0) {
        // Every byte gives at most one unit.
        wide.Reserve(length);
        WideChar* const start = wide.GetBuffer();
        WideChar* target = start;
        const char* source = text;
        const char* const end = text + length;
        while (DecodeUtf8(target, source, end, start + length, nullptr) != kUtf8Done) {
            const WideChar unit = EncodedSurrogate(source, end);
            if (unit == 0 ||
                (!IsHighSurrogate(unit) && target > start && IsHighSurrogate(target[-1])))
                return false;
            *target++ = unit;
            source += 3;
        }
        wide.SetLength(static_cast<int32_t>(target - start));
    }
    out = wide;
    return true;
}
