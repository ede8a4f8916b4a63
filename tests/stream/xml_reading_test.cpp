// The XML form read back: by a real parser, element by element, and by the
// stream's reader into a tree whose values hold text.

#include "framework/platform/xml_parser.h"
#include "framework/stream/tree_stream.h"
#include "framework/stream/xml_reader.h"
#include "test_text.h"
#include "tree_stream_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be a macro expanded in the
// test body itself; inside a helper function it would leave the helper and the test would run on.
// The caller supplies the closing semicolon.
#define KV_NEEDS_XML_PARSER()                                                                      \
    if (!platform::XmlParserAvailable())                                                           \
    GTEST_SKIP() << "this build reads no XML"

// One element as the parser reported it. Depth counts from 0 for the outermost element, which is
// the added `<root>` when the text went through Parse.
struct ParsedElement {
    int depth;
    std::string name;
    std::string text; // character data outside child elements, blanks kept
    bool operator==(const ParsedElement& other) const {
        return depth == other.depth && name == other.name && text == other.text;
    }
};

// Lets a failed EXPECT_EQ on a list of elements print them readably.
std::ostream& operator<<(std::ostream& out, const ParsedElement& element) {
    return out << element.depth << " <" << element.name << "> [" << element.text << "]";
}

// Flattens the parser's callbacks into a list in the order of the start tags. The stack of open
// elements tells the depth of a new one and which element a run of text belongs to, so text after
// a child's end tag goes to the parent again.
class ElementList : public platform::XmlContentHandler {
public:
    bool StartElement(const char* name) override {
        // The size before the push is the index the new element is about to get. Pushing it first
        // also makes the depth below the stack size less one: 0 for the first element, 1 for its
        // child.
        open_.push_back(elements.size());
        elements.push_back({static_cast<int>(open_.size()) - 1, name, ""});
        return true;
    }
    bool EndElement() override {
        open_.pop_back();
        return true;
    }
    bool CharacterData(const char* text, int32_t length, bool) override {
        // Appends rather than assigns, because the text of one element can come in several calls,
        // for instance on both sides of a child. The length counts, as the signature promises no
        // terminator.
        elements[open_.back()].text.append(text, length);
        return true;
    }
    std::vector<ParsedElement> elements;

private:
    // Indexes into `elements`, innermost last. Pointers would dangle as soon as a push made the
    // vector reallocate.
    std::vector<size_t> open_;
};

// Parses the text inside an added `<root>`, since a document may have one outermost element only
// and the streams here write several side by side. Element 0 of the result is therefore the
// wrapper. If the text is not well formed, the list holds what was reported up to then, so callers
// check `wellFormed` first.
std::vector<ParsedElement> Parse(const std::string& text, bool& wellFormed) {
    // The three parts are read as one document; the lengths 6 and 7 leave out the terminators of
    // the literals.
    const platform::XmlPart parts[] = {
        {"<root>", 6}, {text.data(), static_cast<uint32_t>(text.size())}, {"</root>", 7}};
    ElementList list;
    wellFormed = platform::ParseXml(parts, 3, list);
    return list.elements;
}

TEST(XmlReading, WrittenTreeParsesElementByElement) {
    KV_NEEDS_XML_PARSER();
    TTreeStream stream(kXmlText);
    stream.OpenNode("session", 0);
    stream.OpenNode("file", 2);
    stream.WriteString(0, "C:\\a & b <c>.wav", "str");
    stream.WriteNumber64(-5);
    stream.CloseElement();
    stream.WriteString(0, "x]]>y\r\n", "note:ignored");
    stream.WriteValue("Ma", 2, "bin", 0);
    stream.CloseElement();
    stream.OpenNode("empty", 0);
    stream.CloseElement();

    bool wellFormed = false;
    std::vector<ParsedElement> elements = Parse(TextOf(stream), wellFormed);
    ASSERT_TRUE(wellFormed) << TextOf(stream);
    // The blanks between child tags show up as text of the parent: `session` has a line end and a
    // tab before each of its three children and a line end before its end tag. Index 2 turns
    // `file` into `file-2`, and `note:ignored` loses what follows the colon. The two bytes of "Ma"
    // are base64 with one pad, "TWE=". A parser turns a literal CR LF into LF, so the "\r\n" in
    // `note` survives only because it was not written literally.
    const std::vector<ParsedElement> expected = {
        {0, "root", "\n\n"},
        {1, "session", "\n\t\n\t\n\t\n"},
        {2, "file-2", "\n\t\t\n\t\t\n\t"},
        {3, "str", "C:\\a & b <c>.wav"},
        {3, "v64", "-5"},
        {2, "note", "x]]>y\r\n"},
        {2, "bin", "TWE="},
        {1, "empty", "\n"},
    };
    EXPECT_EQ(elements, expected);
}

// Both parsers give the same character data: line ends normalised,
// references resolved, private-use characters kept, markup that carries no
// content skipped.
TEST(XmlReading, ContentIsTheSameOnEveryParser) {
    KV_NEEDS_XML_PARSER();
    // A literal CR or CR LF becomes LF, also in CDATA, while a CR given as a reference stays one.
    // Inside CDATA "&#13;" is plain text of five characters. Of the four private-use characters,
    // two are literal and two are references: hexadecimal E002 and decimal 57347, which is E003.
    const struct {
        const char* xml;
        const char* text; // of the element <e>
    } cases[] = {
        {"<e>&#13;&#10;&#9;&#x0D;</e>", "\r\n\t\r"},
        {"<e>a\r\nb\rc\n</e>", "a\nb\nc\n"},
        {"<e><![CDATA[a\r\nb\r]]></e>", "a\nb\n"},
        {"<e>\xEE\x80\x80\xEE\x80\x81&#xE002;&#57347;</e>",
         "\xEE\x80\x80\xEE\x80\x81\xEE\x80\x82\xEE\x80\x83"},
        {"<e><![CDATA[\xEE\x80\x80\xEE\x80\x83&#13;]]></e>", "\xEE\x80\x80\xEE\x80\x83&#13;"},
        {"<e>&lt;&gt;&amp;&apos;&quot;&#x10FFFF;</e>", "<>&'\"\xF4\x8F\xBF\xBF"},
        {"<e><!-- &#13; --><?pi &#13;?>t</e>", "t"},
        {"<e a='>' b=\"&#13;&lt;\"><f/>z</e>", "z"},
    };
    for (const auto& c : cases) {
        bool wellFormed = false;
        std::vector<ParsedElement> elements = Parse(c.xml, wellFormed);
        ASSERT_TRUE(wellFormed) << c.xml;
        // Element 0 is the wrapper and element 1 is `<e>`. The last case has a third, `<f/>`,
        // hence no exact count.
        ASSERT_GE(elements.size(), 2u) << c.xml;
        EXPECT_EQ(elements[1].name, "e");
        EXPECT_EQ(elements[1].text, c.text) << c.xml;
    }
}

TEST(XmlReading, TextsComeBackExactly) {
    KV_NEEDS_XML_PARSER();
    // Texts that would break a careless writer: "]]>" ends a CDATA section, a literal CR would
    // come back as LF, and a lone byte such as 0xE9 is not valid UTF-8, so it has to be converted
    // on the way out and back.
    const char* const texts[] = {
        "",
        "plain",
        "a]]>b",
        "]]>",
        "]]]>>]]",
        "{braces}",
        "<![CDATA[{cut here}]]>",
        "<tag attr=\"v\">&amp;</tag>",
        "caf\xE9 \xA9 \x80\x9F\xFF",
        "line\r\nnext\rlast\n",
        "\t tabs and blanks \t",
        "\r\n",
    };
    for (const char* text : texts) {
        TTreeStream stream(kXmlText);
        stream.OpenNode("file", 0);
        stream.WriteString(0, text, "str");
        stream.WriteString(0, text, "str");
        stream.CloseElement();
        TTreeStream tree(kBinaryTree);
        ASSERT_TRUE(ReadXmlTree(tree, stream.Data(), stream.Size())) << TextOf(stream);
        EXPECT_TRUE(tree.TextValues());
        ASSERT_TRUE(tree.FindNode("file", 0)) << Show(TString<char>(text));
        for (int twice = 0; twice < 2; ++twice) {
            TString<char> read;
            // The fallback "missing" equals none of the texts, so a value that was not found
            // cannot pass for the empty one. Both written values are equal, which gives the two
            // reads the same expected text.
            tree.ReadString(read, "missing", "str");
            EXPECT_EQ(Show(read), text) << TextOf(stream);
        }
    }
}

TEST(XmlReading, NumbersAndWideTextComeBackExactly) {
    KV_NEEDS_XML_PARSER();
    // INT64_MIN has no positive counterpart in the type, so a reader that built the magnitude
    // first and then negated it would overflow here.
    const int64_t numbers[] = {0, -5, 1, INT64_MIN, INT64_MAX};
    // The third text is one character outside the basic plane, U+1F600, given as its surrogate
    // pair.
    const WideChar* const wide[] = {KV_WIDE(""), KV_WIDE("\x20AC 5"), KV_WIDE("\xD83D\xDE00"),
                                    KV_WIDE("C:\\\x4E2D\x6587.wav")};
    for (int64_t number : numbers) {
        TTreeStream stream(kXmlText);
        stream.WriteNumber64(number);
        TTreeStream tree(kBinaryTree);
        ASSERT_TRUE(ReadXmlTree(tree, stream.Data(), stream.Size()));
        EXPECT_TRUE(tree.HasNumber64());
        EXPECT_EQ(tree.ReadNumber64(), number);
    }
    for (const WideChar* text : wide) {
        for (TreeStreamMode mode : {kXmlText, kBinaryTree}) {
            TTreeStream stream(mode);
            stream.WriteWideString(0, text, "utf8");
            TTreeStream tree(kBinaryTree);
            if (mode == kXmlText) {
                ASSERT_TRUE(ReadXmlTree(tree, stream.Data(), stream.Size()));
            }
            // The XML form is read through the tree built from it, the binary form straight from
            // the stream that wrote it; both must give the same text.
            TTreeStream& source = mode == kXmlText ? tree : stream;
            // Starts with other content so that reading the empty text has to overwrite it; an
            // empty start would hide a read that did nothing.
            TString<WideChar> read(KV_WIDE("unchanged"));
            EXPECT_TRUE(source.ReadWideString(read, "utf8"));
            EXPECT_EQ(Show(read), Show(TString<WideChar>(text))) << mode;
        }
    }
}

// A text far larger than one read of the parser's input, with references,
// multi-byte characters and long runs of them at every offset somewhere.
TEST(XmlReading, ALargeTextComesBackWhole) {
    KV_NEEDS_XML_PARSER();
    TTreeStream stream(kXmlText);
    // The run of 'x' grows from 0 to 12 and starts over, which shifts the following items against
    // the parser's read boundaries. Every 50th item adds 300 characters that take two bytes each
    // in UTF-8.
    auto textOf = [](int i) {
        return "line " + std::to_string(i) + "\r\n\xE9]]>" + std::string(i % 13, 'x') +
               std::string(i % 50 == 0 ? 300 : 0, '\xE9');
    };
    constexpr int kItems = 3000;
    // Starts at 1 because index 0 adds no suffix to the name; each item thus has a name of its
    // own.
    for (int i = 1; i <= kItems; ++i) {
        stream.OpenNode("item", i);
        stream.WriteString(0, textOf(i).c_str(), "str");
        stream.CloseElement();
    }
    // Keeps the test meaningful: a smaller text might fit into a single read.
    ASSERT_GT(stream.Size(), 100000u);
    TTreeStream tree(kBinaryTree);
    ASSERT_TRUE(ReadXmlTree(tree, stream.Data(), stream.Size()));
    for (int i = 1; i <= kItems; ++i) {
        // A successful FindNode makes the found node current, so the next search has to start from
        // the root again.
        tree.SetCurrent(tree.Root());
        ASSERT_TRUE(tree.FindNode("item", i)) << i;
        TString<char> text;
        tree.ReadString(text, "missing", "str");
        ASSERT_EQ(Show(text), Show(TString<char>(textOf(i).c_str()))) << i;
    }
}

// Each record is laid out in place as the parser reads; the tree is the one
// appending each node and value in turn makes, byte for byte: text before a
// child element dropped, a large value, a value whose name fits a small
// record only, one whose name fits no record left out, an empty node.
TEST(XmlReading, TreeIsTheOneAppendingMakes) {
    KV_NEEDS_XML_PARSER();
    const std::string large(300, 'L');
    const std::string smallOnly(240, 's'); // fits a small record, not a large one
    const std::string tooLong(250, 'n');
    auto element = [](const std::string& name, const std::string& text) {
        return "<" + name + ">" + text + "</" + name + ">";
    };
    // `smallOnly` occurs twice: with "x" it is kept, with the 300-character value it is left out,
    // as is `tooLong`. `<c>` holds only blanks and becomes a node, while `<d></d>` holds nothing
    // at all and becomes an empty value.
    const std::string xml = "<a>mixed\r\n<b>" + large + "</b>\r\n\t" + element(smallOnly, "x") +
                            element(smallOnly, large) + element(tooLong, "x") +
                            "<c>\r\n\t</c><d></d></a>" + element("e", "1");
    TTreeStream read(kBinaryTree);
    ASSERT_TRUE(ReadXmlTree(read, xml.data(), static_cast<uint32_t>(xml.size())));

    TTreeStream built(kBinaryTree);
    built.AppendNode("a");
    // Kept because appending `c` makes `c` the current node; `d` belongs to `a` again and `e` to
    // the root.
    uint32_t a = built.Current();
    // Value sizes include the terminator: 301 here, 2 for "x" and 1 for the empty text.
    built.AppendValue("b", large.c_str(), static_cast<uint32_t>(large.size()) + 1);
    built.AppendValue(smallOnly.c_str(), "x", 2);
    built.AppendNode("c");
    built.SetCurrent(a);
    built.AppendValue("d", "", 1);
    built.SetCurrent(built.Root());
    built.AppendValue("e", "1", 2);
    // Must stop the test on a mismatch, or the comparison below could read past the shorter
    // stream.
    ASSERT_EQ(read.Size(), built.Size());
    EXPECT_EQ(std::memcmp(read.Data(), built.Data(), built.Size()), 0);
}

// One text and what the three typed reads give at one node. A number that is missing reads as 0,
// so a row with text only expects 0 for both.
struct ReaderCase {
    const char* what;
    const char* xml;
    const char* node; // path of the node to read, or "" for the root
    int32_t index;
    const char* str; // "str", or "-" when missing
    int64_t v64;
    int32_t val;
};

TEST(XmlReading, ReaderBuildsNodesAndTextValues) {
    KV_NEEDS_XML_PARSER();
    // The reads go by element name: `<v64>` does not answer for `val`, nor the other way round.
    // 4294967297 is 2^32 + 1, whose low 32 bits are 1. "12abc" yields the digits before the first
    // letter, 12.
    const ReaderCase cases[] = {
        {"plain text without CDATA", "<str>caf\xC3\xA9 &amp; &lt;x&gt;</str>", "", 0,
         "caf\xE9 & <x>", 0, 0},
        {"an indexed node", "<item-3>\r\n\t<str><![CDATA[three]]></str>\r\n</item-3>\r\n", "item",
         3, "three", 0, 0},
        {"a negative index", "<item--2><v64>7</v64></item--2>", "item", -2, "-", 7, 0},
        {"a name with a colon", "<Track><v64>4</v64></Track>", "Track:trk", 0, "-", 4, 0},
        {"a path", "<a><b><str>deep</str></b></a>", "/a/b", 0, "deep", 0, 0},
        {"32-bit value cut from decimal", "<val>4294967297</val>", "", 0, "-", 0, 1},
        {"-1 as val", "<val>-1</val>", "", 0, "-", 0, -1},
        {"number text that does not parse", "<v64>12abc</v64>", "", 0, "-", 12, 0},
        {"an empty node, then its sibling", "<e>\r\n</e>\r\n<str>s</str>", "", 0, "s", 0, 0},
        {"an empty value", "<str></str>", "", 0, "", 0, 0},
        {"an empty CDATA value", "<str><![CDATA[]]></str>", "", 0, "", 0, 0},
        {"a declaration in front", "<?xml version=\"1.0\"?>\r\n<str>d</str>", "", 0, "d", 0, 0},
        {"the first of two values", "<str>1</str><str>2</str>", "", 0, "1", 0, 0},
    };
    for (const ReaderCase& c : cases) {
        TTreeStream tree(kBinaryTree);
        ASSERT_TRUE(ReadXmlTree(tree, c.xml, static_cast<uint32_t>(std::strlen(c.xml)))) << c.what;
        if (*c.node) {
            ASSERT_TRUE(tree.FindNode(c.node, c.index)) << c.what;
        }
        TString<char> text;
        tree.ReadString(text, "-", "str");
        EXPECT_EQ(Show(text), c.str) << c.what;
        EXPECT_EQ(tree.ReadNumber64(), c.v64) << c.what;
        EXPECT_EQ(tree.ReadNumber32(), c.val) << c.what;
    }
}

TEST(XmlReading, TextThatIsNotWellFormedGivesAnEmptyTree) {
    KV_NEEDS_XML_PARSER();
    // Besides tags that do not match, these hold entities that are not predefined, characters XML
    // excludes even as references (1, 0x110000), and byte sequences that are no valid UTF-8: a
    // lone 0xFF, an encoded surrogate and an overlong slash.
    const char* const texts[] = {
        "<a>",
        "<a></b>",
        "<str>\xFF</str>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<a>&unknown;</a>",
        "</tree><tree>",
        "<str>a\x01</str>",
        "<str>&#1;</str>",
        "<str>&#x110000;</str>",
        "<str>&#;</str>",
        "<str>\xED\xA0\x80</str>",
        "<str>\xC0\xAF</str>",
        "<str>\xEF\xBF\xBE</str>",
        "<str a='&unknown;'/>",
        "<str><!ENTITY e 'x'></str>",
    };
    for (const char* text : texts) {
        TTreeStream tree(kBinaryTree);
        EXPECT_FALSE(ReadXmlTree(tree, text, static_cast<uint32_t>(std::strlen(text)))) << text;
        // Several texts open `<a>` or `<str>` before the error, so this shows that nothing read up
        // to that point stays in the tree. FindChild returns 0 when there is no such child.
        EXPECT_EQ(tree.FindChild(0, "a", false), 0u) << text;
        EXPECT_EQ(tree.FindChild(0, "str", false), 0u) << text;
    }
    // Nor is a document type declaration at the very start.
    const platform::XmlPart declared[] = {{"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", 40}};
    // Calls ParseXml directly, because Parse would put `<root>` in front and the declaration would
    // no longer come first.
    ElementList list;
    EXPECT_FALSE(platform::ParseXml(declared, 1, list));
    // Nesting is read to its limit and no deeper.
    for (int levels : {kXmlReadDepth, kXmlReadDepth + 1}) {
        std::string deep;
        for (int i = 0; i < levels; ++i)
            deep += "<d>";
        for (int i = 0; i < levels; ++i)
            deep += "</d>";
        TTreeStream tree(kBinaryTree);
        // Both texts are well formed; the one with a single level too many fails for its depth
        // alone.
        EXPECT_EQ(ReadXmlTree(tree, deep.data(), static_cast<uint32_t>(deep.size())),
                  levels == kXmlReadDepth);
    }
}

} // namespace
