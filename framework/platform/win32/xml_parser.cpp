#include "framework/platform/xml_parser.h"

// The Windows build carries no XML parser: XML text is read in the native
// build only.

namespace platform {

bool XmlParserAvailable() {
    return false;
}

bool ParseXml(const XmlPart*, int32_t, XmlContentHandler&) {
    return false;
}

} // namespace platform
