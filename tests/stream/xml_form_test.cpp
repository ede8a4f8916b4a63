/*
 * Checks the text a tree stream produces in XML mode, character by character. Small functions
 * write into a fresh stream and the whole output is compared, covering tags, indentation, escaping
 * and base64 data. Input that XML cannot hold must throw an exception with a fixed message and
 * leave both text and depth as they were.
 */
#include "framework/platform/xml_parser.h"
#include "framework/stream/tree_stream.h"
#include "framework/stream/xml_text.h"
#include "framework/threads/exception.h"
#include "test_text.h"
#include "tree_stream_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One write sequence and the complete output expected from it, line ends included.
struct TextCase {
    const char* what;
    std::function<void(TTreeStream&)> write;
    std::string text;
};

// Index 0 adds no suffix, while -2 gives "item--2" with the sign after the dash. "]]>" would end a
// CDATA section, so the section is closed after "]]" and a new one starts with ">". A carriage
// return goes outside the sections as a reference, because XML parsers turn a plain "\r\n" into
// "\n".
TEST(XmlForm, TagsIndentationAndLineEnds) {
    const TextCase cases[] = {
        {"a node, its text and its close",
         [](TTreeStream& s) {
             // Depth counts open elements. It goes up with the open, is unchanged by a value and
             // returns to 0 with the close.
             s.OpenElement("file", 0);
             EXPECT_EQ(s.Depth(), 1);
             s.WriteString(0, "text", "str");
             s.CloseElement();
             EXPECT_EQ(s.Depth(), 0);
         },
         "<file>\r\n\t<str><![CDATA[text]]></str>\r\n</file>\r\n"},
        {"an index", [](TTreeStream& s) { s.OpenNode("item", 3); }, "<item-3>\r\n"},
        {"a negative index", [](TTreeStream& s) { s.OpenNode("item", -2); }, "<item--2>\r\n"},
        {"the name before its colon", [](TTreeStream& s) { s.OpenNode("Track:trk", 0); },
         "<Track>\r\n"},
        {"a negative number", [](TTreeStream& s) { s.WriteNumber64(-5); }, "<v64>-5</v64>\r\n"},
        {"the smallest number", [](TTreeStream& s) { s.WriteNumber64(INT64_MIN); },
         "<v64>-9223372036854775808</v64>\r\n"},
        {"binary data in base64", [](TTreeStream& s) { s.WriteValue("Man", 3, "bin", 2); },
         "<bin-2>TWFu</bin-2>\r\n"},
        {"nesting",
         [](TTreeStream& s) {
             // Every open element indents its contents by one more tab, and a closing tag lines up
             // with its opening one. The second child shows that the depth drops again after the
             // first is closed.
             s.OpenNode("a", 0);
             s.OpenNode("b", 0);
             s.WriteNumber64(1);
             s.CloseElement();
             s.OpenNode("c", 0);
             s.CloseElement();
             s.CloseElement();
         },
         "<a>\r\n\t<b>\r\n\t\t<v64>1</v64>\r\n\t</b>\r\n\t<c>\r\n\t</c>\r\n</a>\r\n"},
        {"a close without an open element", [](TTreeStream& s) { s.CloseElement(); }, ""},
        {"text in UTF-8", [](TTreeStream& s) { s.WriteString(0, "caf\xE9", "str"); },
         "<str><![CDATA[caf\xC3\xA9]]></str>\r\n"},
        {"\"]]>\" split over two sections",
         [](TTreeStream& s) { s.WriteString(0, "a]]>b", "str"); },
         "<str><![CDATA[a]]]]><![CDATA[>b]]></str>\r\n"},
        {"carriage return as a reference",
         [](TTreeStream& s) { s.WriteString(0, "a\r\nb", "str"); },
         "<str><![CDATA[a]]>&#13;<![CDATA[\nb]]></str>\r\n"},
        {"WriteTag and WriteElement",
         [](TTreeStream& s) {
             // The arguments ask for a closing tag, two tabs and no line end, so the next element
             // follows on the same line.
             s.WriteTag("x:y", 4, true, 2, false);
             s.WriteElement(1, "plain", "e", 0);
             // Without a name only the bare text is written: no tag, no tab for the level 1 and no
             // line end.
             s.WriteElement(1, "bare", nullptr, 0);
         },
         "\t\t</x-4>\t<e>plain</e>\r\nbare"},
    };
    for (const TextCase& c : cases) {
        TTreeStream stream(kXmlText);
        c.write(stream);
        EXPECT_EQ(TextOf(stream), c.text) << c.what;
    }
}

// Three bytes become four characters, and a shorter last group is filled up with "=". "M" is 0x4D:
// its first six bits give "T", the other two, padded with zeros, give "Q", and "==" completes the
// group.
TEST(XmlForm, Base64AsInRfc4648) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"Man", "TWFu"},
        {"Ma", "TWE="},
        {"M", "TQ=="},
    };
    for (const auto& [bytes, text] : vectors)
        EXPECT_EQ(Show(Base64Text(bytes, static_cast<uint32_t>(std::strlen(bytes)))), text)
            << bytes;
    // Bytes above 0x7F must not be sign-extended when shifted. The 24 bits split into 63, 63, 56
    // and 0, which are "/", "/", "4" and "A". The zero byte counts as data, so the length is given
    // and not measured.
    const uint8_t high[] = {0xFF, 0xFE, 0x00};
    EXPECT_EQ(Show(Base64Text(high, 3)), "//4A");
}

struct RefusedCase {
    const char* what;
    std::function<void(TTreeStream&)> write;
    const char* message;
};

// Only the part of a name before its colon counts, so ":x" is empty. The refused texts hold
// characters that XML 1.0 does not allow: a control character, half of a surrogate pair, and
// U+FFFF.
TEST(XmlForm, WhatXmlCannotHoldIsRefusedWithoutWriting) {
    const char* kName = "The tree stream cannot hold this name";
    const char* kText = "The XML form cannot hold this text";
    const RefusedCase cases[] = {
        {"a path", [](TTreeStream& s) { s.OpenNode("a/b", 0); }, kName},
        {"an empty name", [](TTreeStream& s) { s.OpenNode(":x", 0); }, kName},
        {"a leading digit", [](TTreeStream& s) { s.WriteString(0, "t", "1st"); }, kName},
        {"a blank", [](TTreeStream& s) { s.WriteValue("x", 1, "a b", 0); }, kName},
        {"markup in the name", [](TTreeStream& s) { s.OpenNode("a><b", 0); }, kName},
        {"a non-ASCII name", [](TTreeStream& s) { s.OpenNode("caf\xE9", 0); }, kName},
        {"a control character", [](TTreeStream& s) { s.WriteString(0, "a\x01", "str"); }, kText},
        {"a lone surrogate",
         [](TTreeStream& s) { s.WriteWideString(0, KV_WIDE("a\xDC00"), "utf8"); }, kText},
        {"a lone surrogate at the end",
         [](TTreeStream& s) { s.WriteWideString(0, KV_WIDE("\xD800"), "utf8"); }, kText},
        {"U+FFFF", [](TTreeStream& s) { s.WriteWideString(0, KV_WIDE("\xFFFF"), "utf8"); }, kText},
    };
    for (const RefusedCase& c : cases) {
        TTreeStream stream(kXmlText);
        // An open element gives the stream some text and a depth of 1, so a partly written tag or
        // a changed depth would be noticed.
        stream.OpenElement("keep", 0);
        std::string before = TextOf(stream);
        // Caught by hand because the message is compared too: names and texts are refused with
        // different ones.
        try {
            c.write(stream);
            ADD_FAILURE() << c.what << " was written";
        } catch (const TException& error) {
            EXPECT_EQ(Show(*error.Message()), c.message) << c.what;
        }
        // The check has to come after the exception: the refusal must happen before the first
        // character of a tag is written.
        EXPECT_EQ(TextOf(stream), before) << c.what;
        EXPECT_EQ(stream.Depth(), 1) << c.what;
    }
}

} // namespace
