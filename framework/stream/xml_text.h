#pragma once
// The texts of the XML form's values.

#include "framework/strings/tstring.h"

#include <cstdint>

// Base64 of `length` bytes (RFC 4648 alphabet, "=" padding, no line breaks).
TString<char> Base64Text(const void* data, uint32_t length);

// The UTF-8 text `utf8` as XML character data in CDATA sections that a
// parser gives back exactly: a "]]>" inside the text is split over two
// sections, and a carriage return, which parsers turn into a line feed
// inside a section, is written as the reference "&#13;" between sections.
// False, `out` then undefined, when the text is not well-formed UTF-8 or
// holds a character XML cannot carry (controls other than tab, line feed
// and carriage return; U+FFFE, U+FFFF).
bool CdataText(const char* utf8, TString<char>& out);
