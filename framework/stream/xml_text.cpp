#include "framework/stream/xml_text.h"

#include "framework/strings/utf8.h"

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const char kCdataOpen[] = "<![CDATA[";
const char kCdataClose[] = "]]>";

// Bytes of the UTF-8 character starting with `lead`, as the decoder counts
// them; 0 for a byte that cannot start one.
int32_t SequenceLength(uint8_t lead) {
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF8 ? 4 : 0;
}

// Whether the text does not end inside the `length` bytes at `at`.
bool WithinText(const char* at, int32_t length) {
    for (int32_t i = 1; i < length; ++i)
        if (at[i] == 0)
            return false;
    return true;
}

bool IsXmlCharacter(const char* at, int32_t length) {
    uint8_t lead = static_cast<uint8_t>(at[0]);
    if (length == 1)
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r';
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
    return !(length == 3 && lead == 0xEF && static_cast<uint8_t>(at[1]) == 0xBF &&
             static_cast<uint8_t>(at[2]) >= 0xBE);
}

void Append(TString<char>& out, const char* text) {
    out.InsertText(kStringEnd, text);
}

} // namespace

TString<char> Base64Text(const void* data, uint32_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    TString<char> text;
    text.Reserve(static_cast<int32_t>((length + 2) / 3 * 4));
    for (uint32_t i = 0; i < length; i += 3) {
        uint32_t rest = length - i;
        uint32_t group = bytes[i] << 16;
        if (rest > 1)
            group |= bytes[i + 1] << 8;
        if (rest > 2)
            group |= bytes[i + 2];
        text.InsertChar(kStringEnd, kBase64Alphabet[group >> 18]);
        text.InsertChar(kStringEnd, kBase64Alphabet[(group >> 12) & 63]);
        text.InsertChar(kStringEnd, rest > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=');
        text.InsertChar(kStringEnd, rest > 2 ? kBase64Alphabet[group & 63] : '=');
    }
    return text;
}

// Ordinary characters are appended in runs, so that a text costs a few
// appends, not one per character.
bool CdataText(const char* utf8, TString<char>& out) {
    out.Clear();
    out.Reserve(TextLength(utf8) + static_cast<int32_t>(sizeof kCdataOpen + sizeof kCdataClose));
    Append(out, kCdataOpen);
    const char* run = utf8;
    const char* at = utf8;
    while (*at != 0) {
        int32_t length = SequenceLength(static_cast<uint8_t>(*at));
        if (length == 0 || !WithinText(at, length) || !IsLegalUtf8Sequence(at, length) ||
            !IsXmlCharacter(at, length))
            return false;
        if (*at == '\r') {
            out.InsertChars(kStringEnd, run, static_cast<int32_t>(at - run));
            Append(out, kCdataClose);
            Append(out, "&#13;");
            Append(out, kCdataOpen);
            run = at + 1;
        } else if (at[0] == ']' && at[1] == ']' && at[2] == '>') {
            // "]]" ends this section and ">" starts the next one.
            out.InsertChars(kStringEnd, run, static_cast<int32_t>(at - run));
            Append(out, "]]");
            Append(out, kCdataClose);
            Append(out, kCdataOpen);
            Append(out, ">");
            at += 3;
            run = at;
            continue;
        }
        at += length;
    }
    out.InsertChars(kStringEnd, run, static_cast<int32_t>(at - run));
    Append(out, kCdataClose);
    return true;
}
