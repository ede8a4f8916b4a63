/*
 * Feeds a document held in consecutive parts through one expat parser and passes its elements and
 * text to the caller's handler. ParseXml keeps the ParseState on its stack, and the callbacks get
 * it back as their data pointer. A handler that returns false, or a document type declaration,
 * makes ParseXml return false.
 */
#include "framework/platform/xml_parser.h"

#include <expat.h>

namespace platform {

namespace {

struct ParseState {
    XML_Parser parser;
    XmlContentHandler& handler;
    bool inCdata = false;
};

// The stop cannot be resumed: the running XML_Parse returns an error, which ends ParseXml's loop.
void Stop(ParseState& state, bool go) {
    if (!go)
        XML_StopParser(state.parser, XML_FALSE);
}

void OnStart(void* data, const XML_Char* name, const XML_Char**) {
    auto& state = *static_cast<ParseState*>(data);
    Stop(state, state.handler.StartElement(name));
}

void OnEnd(void* data, const XML_Char*) {
    auto& state = *static_cast<ParseState*>(data);
    Stop(state, state.handler.EndElement());
}

// Expat may split one run of text over several calls, and the text has no terminator.
void OnText(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<ParseState*>(data);
    Stop(state, state.handler.CharacterData(text, length, state.inCdata));
}

// A document type declaration could declare entities; none is read.
void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Stop(*static_cast<ParseState*>(data), false);
}

void OnCdataStart(void* data) {
    static_cast<ParseState*>(data)->inCdata = true;
}

void OnCdataEnd(void* data) {
    static_cast<ParseState*>(data)->inCdata = false;
}

} // namespace

bool XmlParserAvailable() {
    return true;
}

bool ParseXml(const XmlPart* parts, int32_t count, XmlContentHandler& handler) {
    // This encoding overrides any the document declares.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser)
        return false;
    ParseState state{parser, handler};
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    XML_SetCdataSectionHandler(parser, OnCdataStart, OnCdataEnd);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    bool ok = true;
    // With count 3, only i = 2 is passed as final; an element still open then fails the parse.
    for (int32_t i = 0; i < count && ok; ++i)
        ok = XML_Parse(parser, parts[i].text, static_cast<int>(parts[i].length),
                       i == count - 1 ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

} // namespace platform
