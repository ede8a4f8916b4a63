#pragma once
// Reading the XML form back: the elements written by a tree stream in XML
// mode become a binary tree whose values hold their text (TextValues set),
// navigated with the stream's usual operations.
//
// An element with child elements is a node; one without is a value holding
// its character data exactly (CDATA markup dropped, references resolved),
// except that one holding only the blanks and line ends of an empty node's
// layout, outside any CDATA section, is an empty node. Element names become
// stored names: "item-3" is stored as "item3", as a binary tree stores the
// name item with index 3. Nesting deeper than kXmlReadDepth levels is not
// read.

#include "framework/stream/tree_stream.h"

#include <cstdint>

constexpr int32_t kXmlReadDepth = 256;

// `stream` becomes a reading tree of the elements of `text` (UTF-8; an XML
// declaration in front is skipped), which are read as the content of one
// root element. False, the tree then empty, when the text is not
// well-formed, too deep, or when this build has no XML parser.
bool ReadXmlTree(TTreeStream& stream, const char* text, uint32_t length);
