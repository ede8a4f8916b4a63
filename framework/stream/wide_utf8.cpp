/*
 * Converts wide text to UTF-8 and back, each way in two passes: the first has no target and only
 * counts, the second writes into a buffer reserved from that count. Decoding assigns the caller's
 * string last, so malformed input leaves it unchanged.
 */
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

bool Utf8ToWide(const char* text, int32_t length, TString<WideChar>& out) {
    const char* source = text;
    WideChar* none = nullptr;
    int32_t count = 0;
    if (DecodeUtf8(none, source, text + length, nullptr, &count) != kUtf8Done)
        return false;
    TString<WideChar> wide;
    if (count > 0) {
        wide.Reserve(count);
        WideChar* target = wide.GetBuffer();
        source = text;
        DecodeUtf8(target, source, text + length, target + count, nullptr);
        wide.SetLength(count);
    }
    out = wide;
    return true;
}
