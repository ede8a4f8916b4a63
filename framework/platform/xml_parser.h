#pragma once
// XML parsing by a real parser: a UTF-8 document given in consecutive parts,
// reported element by element. The POSIX build parses with expat, the Windows
// build with the system's XmlLite, held to the same results: text that is
// not UTF-8 of XML characters is refused, and so is a document type
// declaration, wherever it stands. XmlParserAvailable is false only where the
// system has no parser to offer (no xmllite.dll), and nothing is parsed then.

#include <cstdint>

namespace platform {

// Receives the document's content in order. Names and character data are
// UTF-8; character data arrives in pieces, each marked whether it stood in a
// CDATA section. A handler returns false to stop the parse.
class XmlContentHandler {
public:
    virtual bool StartElement(const char* name) = 0;
    virtual bool EndElement() = 0;
    virtual bool CharacterData(const char* text, int32_t length, bool inCdata) = 0;

protected:
    ~XmlContentHandler() = default;
};

struct XmlPart {
    const char* text;
    uint32_t length;
};

bool XmlParserAvailable();

// Parses the concatenation of the `count` parts as one document; false when
// it is not well-formed, when the handler stopped it, or without a parser.
bool ParseXml(const XmlPart* parts, int32_t count, XmlContentHandler& handler);

} // namespace platform
