/*
 * Checks that a file name and its number come back from a tree stream as they were stored, in the
 * binary, XML and plain forms. In the tree forms Store writes a node with the narrow text as
 * "str", the number as "v64" and, where the narrow text is not exact, the full text as "utf8";
 * Load looks these up by name and takes the full text if it agrees with the narrow one. The tests
 * go from the round trip to the exact records, then to missing nodes, nodes laid out differently,
 * and texts the XML form refuses. Several also check the stream's own state, since current node
 * and cursor must be back in place after a call.
 */
#include "framework/files/file_name.h"
#include "framework/platform/xml_parser.h"
#include "framework/stream/tree_stream.h"
#include "framework/stream/xml_reader.h"
#include "framework/threads/exception.h"
#include "test_text.h"
#include "tree_stream_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

TFileName Named(const WideChar* text, int64_t value) {
    TFileName name{TString<WideChar>(text)};
    name.SetValue(value);
    return name;
}

// Stores into a stream of the mode and gives back the stream to load from:
// the same binary tree, the XML text read back, the plain bytes loaded.
std::unique_ptr<TTreeStream> StoreAndReopen(TreeStreamMode mode, const TFileName& name,
                                            const char* path, int32_t index) {
    auto stream = std::make_unique<TTreeStream>(mode);
    name.Store(stream.get(), 0, path, index);
    // Store enters the nodes of its path, even two levels for "/session/files", and has to leave
    // them all again.
    EXPECT_EQ(stream->Depth(), 0);
    EXPECT_EQ(stream->Current(), stream->Root());
    if (mode == kXmlText) {
        auto tree = std::make_unique<TTreeStream>(kBinaryTree);
        // The XML text is parsed into a binary tree, so it has to be well formed, and Load then
        // works on that tree as on a stored one.
        EXPECT_TRUE(ReadXmlTree(*tree, stream->Data(), stream->Size())) << TextOf(*stream);
        return tree;
    }
    if (mode == kPlainStream)
        stream->StartReading();
    return stream;
}

// `outsideCodePage` marks texts the narrow form cannot hold; it changes the expected result in the
// plain form alone.
struct StoreCase {
    const WideChar* text;
    int64_t value;
    const char* path;
    int32_t index;
    bool outsideCodePage;
};

// What a text becomes through the narrow form "str".
TString<WideChar> NarrowForm(const TString<WideChar>& text) {
    // Both conversions are given the length, so the result does not hang on where a terminator
    // stands.
    TString<char> narrow(text.Text(), text.Length());
    return TString<WideChar>(narrow.Text(), narrow.Length());
}

TEST(FileNameStore, StoreThenLoadGivesTheNameBack) {
    const StoreCase cases[] = {
        {KV_WIDE("C:\\Music\\Session 12\\mix.wav"), 5, "file", 0, false},
        {KV_WIDE(""), -1, "file", 3, false},
        {KV_WIDE("caf\xE9.aif"), INT64_MIN, "/session/files", 2, false},
        {KV_WIDE("a]]>b <c> &d"), INT64_MAX, "Track:trk", 0, false},
        // Outside the narrow code page: kept exactly beside "str", but for
        // the plain stream, which has room for "str" and "v64" only.
        {KV_WIDE("\x20AC\x4E2D\xD83D\xDE00.wav"), 7, "file", 0, true},
        {KV_WIDE("a\x0100z"), 1, "file", 0, true},
        // Narrow forms that are controls XML cannot carry: U+0416 gives 0x16.
        {KV_WIDE("C:\\\x0416.wav"), 3, "file", 0, true},
        {KV_WIDE("\x0401\x041F \x4E0E"), 4, "file", 1, true},
    };
    for (TreeStreamMode mode : {kBinaryTree, kXmlText, kPlainStream}) {
        if (mode == kXmlText && !platform::XmlParserAvailable())
            continue;
        for (const StoreCase& c : cases) {
            // The XML form has no paths (refused, see below).
            if (mode == kXmlText && std::strchr(c.path, '/'))
                continue;
            TFileName stored = Named(c.text, c.value);
            auto stream = StoreAndReopen(mode, stored, c.path, c.index);
            // The target starts with a different text and number, so a part that Load left unset
            // would show. The stored hash is the exception: Load must not touch it.
            TFileName loaded = Named(KV_WIDE("before"), 99);
            loaded.SetStoredHash(1234);
            ASSERT_TRUE(loaded.Load(stream.get(), 0, c.path, c.index)) << mode << Show(stored);
            TString<WideChar> expected = mode == kPlainStream && c.outsideCodePage
                                             ? NarrowForm(stored)
                                             : TString<WideChar>(stored);
            EXPECT_EQ(Show(loaded), Show(expected)) << mode;
            EXPECT_EQ(loaded.Value(), c.value) << mode << Show(stored);
            EXPECT_EQ(loaded.StoredHash(), 1234u);
            EXPECT_EQ(stream->Current(), stream->Root());
        }
    }
}

// Old readers read "str" and "v64" and never see "utf8".
TEST(FileNameStore, RecordsOfAStoredName) {
    // The node takes 24 to 48. "str" starts at 48 and ends at 48 + 12 + 3 = 63, so "v64" starts at
    // 64, which gives the child links 48 and 64. The comparison runs to the end of the buffer and
    // so also shows that a text the narrow form holds exactly gets no "utf8".
    TTreeStream ansi(kBinaryTree);
    Named(KV_WIDE("ab"), 1).Store(&ansi, 0, "f", 0);
    EXPECT_EQ(BytesFrom(ansi, 24),
              Concat({Word(0), 0,        0,  20, 0, Word(0), Word(48), Word(64), "f",         0, 0,
                      0,       Word(64), 3,  12, 8, 0,       "str",    0,        "ab",        0, 0,
                      Word(0), 8,        12, 8,  0, "v64",   0,        1,        Repeat(0, 7)}));

    TTreeStream wide(kBinaryTree);
    // The euro sign is one narrow character, so "str" ends at 48 + 12 + 2 = 62 and "v64" takes 64
    // to 84, where "utf8" follows. Its data is the three bytes E2 82 AC and a terminator, hence
    // the length 4.
    TFileName euro = Named(KV_WIDE("\x20AC"), 2);
    euro.Store(&wide, 0, "f", 0);
    EXPECT_EQ(BytesFrom(wide, 84),
              Concat({Word(0), 4, 16, 8, 0, "utf8", 0, 0, 0, 0, 0xE2, 0x82, 0xAC, 0}));
    ASSERT_TRUE(wide.FindNode("f", 0));
    TString<char> old;
    wide.ReadString(old, "", "str");
    EXPECT_EQ(Show(TString<WideChar>(old.Text(), old.Length())), Show(NarrowForm(euro)));
}

TEST(FileNameStore, LoadOfAMissingNodeChangesNothing) {
    TTreeStream stream(kBinaryTree);
    Named(KV_WIDE("kept"), 3).Store(&stream, 0, "present", 0);
    stream.OpenNode("elsewhere", 0);
    uint32_t current = stream.Current();
    stream.SetCursor(0, 0);
    stream.SetCurrent(stream.Root());
    // Current node and cursor are put on "present" and its "str", so that a Load which left them
    // at the root or at 0 would be noticed.
    ASSERT_TRUE(stream.FindNode("present", 0));
    stream.FindValue("str");
    uint32_t cursor = stream.Cursor(), cursorParent = stream.CursorParent();
    current = stream.Current();

    TFileName name = Named(KV_WIDE("unchanged"), 42);
    // The paths fail at their single name, at the second part and at the first part. Node and
    // cursor are set again before each try, so one failure cannot affect the next.
    for (const char* path : {"absent", "/present/absent", "/absent/present"}) {
        stream.SetCurrent(current);
        stream.SetCursor(cursor, cursorParent);
        EXPECT_FALSE(name.Load(&stream, 0, path, 0)) << path;
        EXPECT_EQ(Show(name), "unchanged");
        EXPECT_EQ(name.Value(), 42);
        EXPECT_EQ(stream.Current(), current) << path;
        EXPECT_EQ(stream.Cursor(), cursor) << path;
        EXPECT_EQ(stream.CursorParent(), cursorParent) << path;
    }
}

struct NodeCase {
    const char* what;
    std::function<void(TTreeStream&)> write;
    const char* text;
    int64_t value;
};

// Nodes laid out otherwise than Store writes them, or not quite in its form,
// read as by name; current node and cursor are restored.
TEST(FileNameStore, NodesWithOtherValues) {
    // A node that exists replaces the whole name, even if it is empty: "nothing at all" turns
    // "before" and 99 into "" and 0. The number comes from "v64" if there is one, wherever it
    // stands, and otherwise from the 32-bit "val", whose sign is kept, so four bytes FF give -1.
    const NodeCase cases[] = {
        {"only \"val\" of -1",
         [](TTreeStream& s) { s.WriteValue("\xFF\xFF\xFF\xFF", 4, "val", 0); }, "", -1},
        {"\"val\" and no \"str\"", [](TTreeStream& s) { s.WriteValue("\x05\0\0\0", 4, "val", 0); },
         "", 5},
        {"\"v64\" before \"val\"",
         [](TTreeStream& s) {
             s.WriteValue("\x05\0\0\0", 4, "val", 0);
             s.WriteNumber64(-9);
         },
         "", -9},
        {"nothing at all", [](TTreeStream&) {}, "", 0},
        {"a stale exact text",
         [](TTreeStream& s) {
             // The narrow form of the "utf8" text is not "new.wav", so the two no longer belong
             // together and "str" wins. A writer that knows nothing of "utf8" and changes "str"
             // would leave such a pair.
             s.WriteString(0, "new.wav", "str");
             s.WriteWideString(0, KV_WIDE("old\x20AC.wav"), "utf8");
         },
         "new.wav", 0},
        {"a lone surrogate encoded by its value",
         [](TTreeStream& s) {
             s.WriteString(0, "", "str");
             // ED A0 80 carries the bits of 0xD800. Strict UTF-8 forbids this, but file names may
             // hold a lone surrogate, so it is accepted. The length 4 includes the literal's
             // terminator.
             s.WriteValue("\xED\xA0\x80", 4, "utf8", 0);
         },
         "\\uD800", 0},
        {"a pair encoded in two halves, which the encoder never writes",
         [](TTreeStream& s) {
             s.WriteString(0, "", "str");
             // These are D800 and DC00 encoded one by one. Together they are U+10000, whose proper
             // form is F0 90 80 80, so this text is rejected and the empty "str" is used.
             s.WriteValue("\xED\xA0\x80\xED\xB0\x80", 7, "utf8", 0);
         },
         "", 0},
        {"an exact text that is not UTF-8",
         [](TTreeStream& s) {
             s.WriteString(0, "x", "str");
             // C0 AF spells '/' in two bytes where UTF-8 demands one, so the text counts as
             // invalid and "str" is taken.
             s.WriteValue("\xC0\xAF", 3, "utf8", 0);
         },
         "x", 0},
        {"a value after \"v64\"",
         [](TTreeStream& s) {
             s.WriteString(0, "a.wav", "str");
             s.WriteNumber64(7);
             s.WriteString(0, "x", "extra");
         },
         "a.wav", 7},
        {"\"utf8\" before \"v64\"",
         [](TTreeStream& s) {
             s.WriteString(0, TString<char>(KV_WIDE("\x20AC.wav")).Text(), "str");
             s.WriteWideString(0, KV_WIDE("\x20AC.wav"), "utf8");
             s.WriteNumber64(8);
         },
         "\\u20AC.wav", 8},
        {"a text without its terminator",
         [](TTreeStream& s) {
             // The length 3 leaves the terminator out, so the reader has to end the text by the
             // length.
             s.WriteValue("abc", 3, "str", 0);
             s.WriteNumber64(9);
         },
         "abc", 9},
        {"a number of four bytes",
         [](TTreeStream& s) {
             s.WriteString(0, "b.wav", "str");
             // Four bytes are too short for "v64", and they are not read as a 32-bit number
             // instead: the result is 0, not 5.
             s.WriteValue("\x05\0\0\0", 4, "v64", 0);
         },
         "b.wav", 0},
        {"a node named \"str\" first",
         [](TTreeStream& s) {
             uint32_t file = s.Current();
             // The node is entered by OpenNode, so `file` is made current again to put the values
             // beside it. The search for "str" then meets the node first, which holds no text, and
             // the name comes out empty although a value "str" follows. The number is not
             // affected.
             s.OpenNode("str", 0);
             s.SetCurrent(file);
             s.WriteString(0, "c.wav", "str");
             s.WriteNumber64(3);
         },
         "", 3},
    };
    for (const NodeCase& c : cases) {
        TTreeStream stream(kBinaryTree);
        stream.OpenNode("file", 0);
        c.write(stream);
        stream.SetCurrent(stream.Root());
        stream.SetCursor(0, 0);
        TFileName name = Named(KV_WIDE("before"), 99);
        name.SetStoredHash(77);
        ASSERT_TRUE(name.Load(&stream, 0, "file", 0)) << c.what;
        EXPECT_EQ(Show(name), c.text) << c.what;
        EXPECT_EQ(name.Value(), c.value) << c.what;
        EXPECT_EQ(name.StoredHash(), 77u) << c.what;
        EXPECT_EQ(stream.Cursor(), 0u) << c.what;
        EXPECT_EQ(stream.Current(), stream.Root()) << c.what;
    }
}

// The XML form's "str" holds '?' where the narrow form has a control.
TEST(FileNameStore, TheXmlFormsNarrowTextCarriesNoControl) {
    TTreeStream stream(kXmlText);
    Named(KV_WIDE("C:\\\x0416.wav"), 0).Store(&stream, 0, "file", 0);
    EXPECT_NE(TextOf(stream).find("<str><![CDATA[C:\\?.wav]]></str>"), std::string::npos)
        << TextOf(stream);
}

// A surrogate without its partner is valid in a file name: the binary form
// keeps it exactly.
TEST(FileNameStore, TheBinaryFormKeepsLoneSurrogates) {
    for (const WideChar* text :
         {KV_WIDE("C:\xD800x"), KV_WIDE("C:\xDC00"), KV_WIDE("\xDBFF\xD800\xDC00\xDFFF")}) {
        // The third text has a lone high half, a proper pair and a lone low half in a row. The
        // pair must be kept as a pair and its neighbours must not be joined to it.
        TFileName stored = Named(text, 6);
        auto stream = StoreAndReopen(kBinaryTree, stored, "file", 0);
        TFileName loaded;
        ASSERT_TRUE(loaded.Load(stream.get(), 0, "file", 0));
        EXPECT_EQ(Show(loaded), Show(stored));
        EXPECT_EQ(loaded.Value(), 6);
    }
}

// Names that XML cannot carry exactly are refused before anything is
// written, and a refused path leaves the XML balanced.
TEST(FileNameStore, TheXmlFormRefusesWhatItCannotKeepExactly) {
    // One stream takes the refused names in turn, so an element opened before a refusal would show
    // at once as text or depth. The texts hold a control character, lone surrogates and U+FFFF,
    // none of which XML allows.
    TTreeStream stream(kXmlText);
    for (const WideChar* text :
         {KV_WIDE("bad\x0001name"), KV_WIDE("C:\xD800x"), KV_WIDE("\xDC00"), KV_WIDE("a\xFFFF")}) {
        try {
            Named(text, 1).Store(&stream, 0, "file", 0);
            ADD_FAILURE() << Show(TString<WideChar>(text)) << " was stored";
        } catch (const TException& error) {
            EXPECT_EQ(Show(*error.Message()), "The XML form cannot hold this text");
        }
        EXPECT_EQ(stream.Depth(), 0);
        EXPECT_EQ(TextOf(stream), "");
    }
    Named(KV_WIDE("x"), 1).Store(&stream, 0, "file", 0);
    // A name stored after the refusals shows that the stream still works and gives the refused
    // path a text that it could spoil.
    const std::string before = TextOf(stream);
    EXPECT_THROW(Named(KV_WIDE("x"), 1).Store(&stream, 0, "a/b", 0), TException);
    EXPECT_EQ(TextOf(stream), before);
    EXPECT_EQ(stream.Depth(), 0);
}

} // namespace
