/*
 * Checks a stream of XML bytes and rewrites it as it passes. Put assembles UTF-8 into characters,
 * PutCodePoint refuses illegal ones and joins line ends, and Lex follows the markup with one state
 * per kind of place, appending the result to the caller's buffer. All progress is kept in members,
 * so the input may be split at any byte between calls, and Finish must be asked after the last
 * one. DecodeXmlText works on the far side, on the UTF-16 text read back, and has to agree with
 * EmitText and EndReference on the markers.
 */
#include "framework/platform/win32/xml_input_filter.h"

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Private-use characters: an escape, then the markers of a tab, a line feed
// and a carriage return given by reference.
constexpr uint32_t kEscape = 0xE000;
constexpr uint32_t kLastMarker = 0xE003;
// A blank's place here fixes its marker: the line feed, at index 1, is 0xE002. MarkerOf and
// DecodeXmlText both count on this order, and kLastMarker on the number of entries.
const char kMarkedBlanks[] = "\t\n\r";
// Characters beyond ASCII that EmitText lets follow each other unbroken.
constexpr uint32_t kLongestWideRun = 64;

bool IsXmlChar(uint32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The marker of a tab, a line feed or a carriage return.
uint32_t MarkerOf(uint32_t blank) {
    // The argument must be one of the three blanks, as strchr finds nothing to subtract from for
    // others.
    return kEscape + 1 +
           static_cast<uint32_t>(std::strchr(kMarkedBlanks, static_cast<int>(blank)) -
                                 kMarkedBlanks);
}

// The escape itself counts as a marker, so that a U+E000 in the text is escaped as well.
bool IsMarker(uint32_t code) {
    return code >= kEscape && code <= kLastMarker;
}

void AppendUtf8(uint32_t code, std::vector<char>& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
        return;
    }
    // The number of continuation bytes, six bits each. U+20AC has two: the lead is 0xE0 | 2, and
    // the rest gives 0x82 0xAC.
    int tail = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    static const unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
    out.push_back(static_cast<char>(kLead[tail] | (code >> (6 * tail))));
    for (int shift = 6 * (tail - 1); shift >= 0; shift -= 6)
        out.push_back(static_cast<char>(0x80 | ((code >> shift) & 0x3F)));
}

void AppendText(const char* text, std::vector<char>& out) {
    out.insert(out.end(), text, text + std::strlen(text));
}

void AppendReference(uint32_t code, std::vector<char>& out) {
    char reference[16];
    std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(code));
    AppendText(reference, out);
}

int DigitValue(uint32_t code, bool hex) {
    if (code >= '0' && code <= '9')
        return static_cast<int>(code - '0');
    if (hex && code >= 'a' && code <= 'f')
        return static_cast<int>(code - 'a' + 10);
    if (hex && code >= 'A' && code <= 'F')
        return static_cast<int>(code - 'A' + 10);
    return -1;
}

bool IsAsciiLetter(uint32_t code) {
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
}

bool IsPredefinedEntity(const char* name) {
    for (const char* known : {"lt", "gt", "amp", "apos", "quot"})
        if (std::strcmp(name, known) == 0)
            return true;
    return false;
}

} // namespace

bool XmlInputFilter::Put(const unsigned char* bytes, uint32_t count, std::vector<char>& out) {
    // Once ok_ is false no further byte is taken, in this call or a later one; what was appended
    // before stays in `out`.
    for (uint32_t i = 0; i < count && ok_; ++i) {
        unsigned char byte = bytes[i];
        if (pending_ == 0) {
            if (byte < 0x80) {
                ok_ = PutCodePoint(byte, out);
                continue;
            }
            // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
            if (byte >= 0xC2 && byte <= 0xDF) {
                code_ = byte & 0x1F;
                pending_ = 1;
                minimum_ = 0x80;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                code_ = byte & 0x0F;
                pending_ = 2;
                minimum_ = 0x800;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                code_ = byte & 0x07;
                pending_ = 3;
                minimum_ = 0x10000;
            } else {
                ok_ = false;
            }
            continue;
        }
        if ((byte & 0xC0) != 0x80) {
            ok_ = false;
            continue;
        }
        code_ = (code_ << 6) | (byte & 0x3F);
        // The minimum refuses overlong forms: E0 80 AF decodes to 0x2F, below 0x800. Values past
        // U+10FFFF, such as F4 90 80 80, are left to IsXmlChar.
        if (--pending_ == 0)
            ok_ =
                code_ >= minimum_ && (code_ < 0xD800 || code_ > 0xDFFF) && PutCodePoint(code_, out);
    }
    return ok_;
}

bool XmlInputFilter::Finish() const {
    return ok_ && pending_ == 0 && state_ != State::kRef;
}

bool XmlInputFilter::PutCodePoint(uint32_t code, std::vector<char>& out) {
    if (!IsXmlChar(code))
        return false;
    // A carriage return goes on as a line feed at once, and a line feed right after it is dropped,
    // even when it arrives in the next Put. So CR CR LF becomes two line feeds.
    bool afterCr = afterCr_;
    afterCr_ = code == '\r';
    if (code == '\n' && afterCr)
        return true;
    return Lex(code == '\r' ? '\n' : code, out);
}

bool XmlInputFilter::Lex(uint32_t code, std::vector<char>& out) {
    switch (state_) {
    case State::kContent:
    case State::kAttValue:
        if (code == '&') {
            // Nothing is put out for the reference yet: EndReference writes it whole once it is
            // known to be good, and returns to the state kept here.
            afterReference_ = state_;
            state_ = State::kRef;
            matched_ = 0;
            return true;
        }
        if (state_ == State::kContent) {
            // "]]>" may not stand in text.
            if (code == '>' && matched_ == 2)
                return false;
            // The count stays at 2 for further brackets, so "]]]>" is refused just like "]]>".
            matched_ = code == ']' ? (matched_ < 2 ? matched_ + 1 : 2) : 0;
            if (code == '<')
                state_ = State::kMarkup;
            EmitText(code, out);
            return true;
        }
        if (code == '<')
            return false;
        if (code == static_cast<uint32_t>(quote_))
            state_ = State::kTag;
        EmitText(code, out);
        return true;
    case State::kMarkup:
        if (code == '!' || code == '?') {
            state_ = code == '!' ? State::kBang : State::kPi;
            matched_ = 0;
            AppendUtf8(code, out);
            return true;
        }
        // The character already belongs to the tag, so it is lexed again there; a '>' must be seen
        // as the tag's end.
        state_ = State::kTag;
        return Lex(code, out);
    case State::kBang:
        return LexBang(code, out);
    case State::kComment:
        EmitText(code, out);
        // The count starts at 0 after the opening, so the dashes of "<!-->" do not close the
        // comment they open.
        if (code == '>' && matched_ == 2)
            state_ = State::kContent;
        matched_ = code == '-' ? (matched_ < 2 ? matched_ + 1 : 2) : 0;
        return true;
    case State::kPi:
        EmitText(code, out);
        if (code == '>' && matched_ == 1)
            state_ = State::kContent;
        matched_ = code == '?' ? 1 : 0;
        return true;
    case State::kCdata:
        if (code == '>' && matched_ == 2)
            state_ = State::kContent;
        matched_ = code == ']' ? (matched_ < 2 ? matched_ + 1 : 2) : 0;
        EmitText(code, out);
        return true;
    case State::kTag:
        if (code == '"' || code == '\'') {
            quote_ = static_cast<char>(code);
            state_ = State::kAttValue;
        } else if (code == '>') {
            state_ = State::kContent;
        }
        // Names bypass EmitText, since neither a reference nor a CDATA break may stand inside one.
        // Long names beyond ASCII therefore stay unbroken.
        AppendUtf8(code, out);
        return true;
    case State::kRef:
        return LexReference(code, out);
    }
    return false;
}

// After "<!": a comment or a CDATA section; a document type declaration, or
// anything else, is refused.
bool XmlInputFilter::LexBang(uint32_t code, std::vector<char>& out) {
    static const char kComment[] = "--";
    static const char kCdata[] = "[CDATA[";
    // The first character picks the sequence to expect. Whatever is not '[' is held against "--",
    // which is where the 'D' of a DOCTYPE fails.
    if (matched_ == 0)
        openingCdata_ = code == '[';
    const char* expected = openingCdata_ ? kCdata : kComment;
    if (code != static_cast<unsigned char>(expected[matched_]))
        return false;
    AppendUtf8(code, out);
    if (expected[++matched_] == '\0') {
        state_ = openingCdata_ ? State::kCdata : State::kComment;
        // The new state counts its end sequence with the same member.
        matched_ = 0;
    }
    return true;
}

bool XmlInputFilter::LexReference(uint32_t code, std::vector<char>& out) {
    if (code == ';')
        return EndReference(out);
    if (!charReference_ && nameLength_ == 0 && code == '#') {
        charReference_ = true;
        return true;
    }
    if (charReference_) {
        // Just the lower-case x is taken, as XML demands: "&#X41;" fails because X is no decimal
        // digit.
        if (!hex_ && digits_ == 0 && code == 'x') {
            hex_ = true;
            return true;
        }
        int digit = DigitValue(code, hex_);
        if (digit < 0)
            return false;
        value_ = value_ * (hex_ ? 16 : 10) + static_cast<uint32_t>(digit);
        ++digits_;
        // Checking after each digit also prevents overflow: from at most 0x10FFFF, one more
        // hexadecimal digit gives at most 0x10FFFFF.
        return value_ <= 0x10FFFF;
    }
    // Four letters are the longest predefined names, "apos" and "quot", and leave room in name_
    // for the terminator.
    if (!IsAsciiLetter(code) || nameLength_ == 4)
        return false;
    name_[nameLength_++] = static_cast<char>(code);
    return true;
}

bool XmlInputFilter::EndReference(std::vector<char>& out) {
    bool inContent = afterReference_ == State::kContent;
    // This comes before any output because EmitText goes by state_ to decide about markers and
    // breaks.
    state_ = afterReference_;
    bool known;
    if (charReference_) {
        known = digits_ > 0 && IsXmlChar(value_);
        if (known && inContent && (value_ == '\t' || value_ == '\n' || value_ == '\r')) {
            AppendUtf8(MarkerOf(value_), out);
        } else if (known && value_ >= 0x80) {
            // As the character itself: markup has none of these, and not
            // every XmlLite reads a reference beyond U+FFFF.
            EmitText(value_, out);
        } else if (known) {
            // ASCII stays a reference, so that "&#60;" goes on as "&#x3C;" and cannot turn into
            // markup. A blank in an attribute value takes this way too: "&#13;" becomes "&#xD;"
            // there, but the marker 0xE003 in content.
            AppendReference(value_, out);
        }
    } else {
        name_[nameLength_] = '\0';
        known = IsPredefinedEntity(name_);
        if (known) {
            out.push_back('&');
            AppendText(name_, out);
            out.push_back(';');
        }
    }
    charReference_ = false;
    hex_ = false;
    digits_ = 0;
    value_ = 0;
    nameLength_ = 0;
    return known;
}

// Content, CDATA sections, attribute values, comments and processing
// instructions. A long run of characters beyond ASCII is broken with ASCII
// that changes nothing read (a reference, or in a CDATA section its end and a
// new start; in comments and instructions, whose text is not read, the
// reference's text), so that SafeCut finds a place near any point. Markers
// are escaped where DecodeXmlText looks for them.
void XmlInputFilter::EmitText(uint32_t code, std::vector<char>& out) {
    bool markedText = state_ == State::kContent || state_ == State::kCdata;
    if (code < 0x80) {
        wideRun_ = 0;
    } else if (++wideRun_ > kLongestWideRun && code < 0x10000 && !IsMarker(code)) {
        wideRun_ = 0;
        if (state_ != State::kCdata) {
            AppendReference(code, out);
            return;
        }
        AppendText("]]><![CDATA[", out);
    }
    if (markedText && IsMarker(code))
        AppendUtf8(kEscape, out);
    AppendUtf8(code, out);
}

uint32_t XmlInputFilter::SafeCut(const std::vector<char>& out, uint32_t limit) {
    // `limit` must not exceed the size of `out`. The search covers 272 places, enough for 64
    // characters of four bytes and some ASCII: from 4096 it goes down to 3825. The sum on the left
    // keeps a limit below 272 from wrapping around.
    for (uint32_t cut = limit; cut + kLongestWideRun * 4 + 16 > limit && cut > 0; --cut) {
        char before = out[cut - 1];
        if (static_cast<unsigned char>(before) < 0x80 && !std::strchr("]-?</&", before))
            return cut;
    }
    return limit;
}

void DecodeXmlText(const wchar_t* text, uint32_t length, std::vector<wchar_t>& out) {
    out.clear();
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t code = static_cast<uint16_t>(text[i]);
        // The unit after an escape is taken as it stands, so E000 E001 gives U+E001 while E001
        // alone gives a tab. An escape that ends the text is kept.
        if (code == kEscape && i + 1 < length)
            out.push_back(text[++i]);
        else if (code > kEscape && code <= kLastMarker)
            out.push_back(static_cast<wchar_t>(kMarkedBlanks[code - kEscape - 1]));
        else
            out.push_back(text[i]);
    }
}

} // namespace platform
