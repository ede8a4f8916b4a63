#pragma once
// The bytes handed to XmlLite, checked and rewritten on the way. Not every
// XmlLite keeps the XML rules (Wine's accepts control characters, undefined
// entities and malformed UTF-8 in text, and turns a reference to a tab, line
// feed or carriage return into a blank), so this filter holds the document
// to them itself, the way expat does:
// - the text must be UTF-8 of XML characters, and references in content and
//   attribute values must name a predefined entity or an XML character;
// - no document type declaration, and no "]]>" in text;
// - line ends are normalised (CR LF and CR become LF) before XmlLite sees
//   them;
// - a reference to a character beyond ASCII is handed on as the character,
//   and a long run of such characters is broken by ASCII that changes
//   nothing read (see EmitText and SafeCut);
// - in content, a reference to a tab, line feed or carriage return is handed
//   on as a private-use marker, which DecodeXmlText turns back, and a
//   private-use character that could pass for a marker is escaped.

#include <cstdint>
#include <vector>

namespace platform {

class XmlInputFilter {
public:
    // Appends what the bytes become to `out`; false, for good, once the text
    // breaks a rule.
    bool Put(const unsigned char* bytes, uint32_t count, std::vector<char>& out);
    // After the last byte: false when the text ended inside a character or a
    // reference.
    bool Finish() const;
    // Where to end a read of the filtered bytes `out` given at most `limit`
    // of them: after an ASCII byte (Wine's XmlLite garbles a character cut,
    // or ended, by a read), and not after one that may begin "]]>", "-->",
    // "?>" or other markup, whose end Wine's looks for only in the bytes it
    // holds. `limit` when no such place is near (a long name beyond ASCII).
    static uint32_t SafeCut(const std::vector<char>& out, uint32_t limit);

private:
    enum class State { kContent, kMarkup, kBang, kComment, kPi, kCdata, kTag, kAttValue, kRef };

    bool PutCodePoint(uint32_t code, std::vector<char>& out);
    bool Lex(uint32_t code, std::vector<char>& out);
    bool LexBang(uint32_t code, std::vector<char>& out);
    bool LexReference(uint32_t code, std::vector<char>& out);
    bool EndReference(std::vector<char>& out);
    void EmitText(uint32_t code, std::vector<char>& out);

    State state_ = State::kContent;
    State afterReference_ = State::kContent;
    bool ok_ = true;
    // UTF-8 decoding
    uint32_t code_ = 0;
    int pending_ = 0;
    uint32_t minimum_ = 0;
    bool afterCr_ = false;
    // markup in progress
    int matched_ = 0; // of "--" or "[CDATA[" after "<!", or of an end sequence
    bool openingCdata_ = false;
    char quote_ = 0;    // of the attribute value
    char name_[8] = {}; // of the entity reference
    int nameLength_ = 0;
    uint32_t wideRun_ = 0; // characters beyond ASCII since the last ASCII one
    bool charReference_ = false;
    bool hex_ = false;
    int digits_ = 0;
    uint32_t value_ = 0;
};

// The UTF-16 text of a content node with the filter's markers turned back.
void DecodeXmlText(const wchar_t* text, uint32_t length, std::vector<wchar_t>& out);

} // namespace platform
