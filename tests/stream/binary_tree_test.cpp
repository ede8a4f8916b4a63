/*
 * Checks the tree stream both as bytes and as behaviour: some tests compare the written buffer
 * with hand-built records, others write, move about and compare what comes back. The current node,
 * the cursor and the results of searches are offsets into one buffer, so the tests compare them
 * directly and also use them to reach into the raw bytes. Current node and cursor are separate
 * state: lookups start from the one or the other, which is why the tests often go back to the root
 * or set the cursor before the next step. The tests of large nodes compare searches with known
 * positions or with a model walk, and a subclass near the end changes how names are looked up
 * without changing how they are stored.
 */
#include "framework/stream/tree_records.h"
#include "framework/stream/tree_stream.h"
#include "framework/threads/exception.h"
#include "test_text.h"
#include "tree_stream_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// The root node takes the first 24 bytes; the first record made under it
// starts there.
constexpr uint32_t kFirstRecord = 24;

// One write and the exact bytes of the record it must make. The comparison runs to the end of the
// buffer, so a case also fixes how much padding follows the record.
struct RecordCase {
    const char* what;
    std::function<void(TTreeStream&)> write;
    Bytes record;
};

// A record starts with the link to its next sibling, then the bytes for data length, data offset
// and name offset, and a 0. A node has its name at 20 and keeps its first and last child in the
// words at 12 and 16. A value has its name at 8 in the small form; in the large form a full length
// word stands at 8 and the name at 12. Length byte 0 marks the large form, so an empty value has
// to use it too.
TEST(BinaryTree, RecordsByteForByte) {
    // With its terminator this text takes 256 bytes, one more than the length byte can hold.
    const std::string text255(255, 'x');
    // A value's data starts at the next multiple of 4 after the name: "str" ends at 8 + 4 = 12 and
    // its data follows at once, while "data7" ends at 8 + 6 = 14 and its data starts at 16. A node
    // takes at least 24 bytes, so "ab", which ends at 23, gets one more zero, but "item3" ends at
    // 26 without padding. An index other than 0 is appended to the name in decimal, with its sign.
    const RecordCase cases[] = {
        {"node of a two-character name", [](TTreeStream& s) { s.OpenNode("ab", 0); },
         Concat({Word(0), 0, 0, 20, 0, Word(0), Word(0), Word(0), "ab", 0, 0})},
        {"node with an index", [](TTreeStream& s) { s.OpenNode("item", 3); },
         Concat({Word(0), 0, 0, 20, 0, Word(0), Word(0), Word(0), "item3", 0})},
        {"node with a negative index", [](TTreeStream& s) { s.OpenNode("item", -2); },
         Concat({Word(0), 0, 0, 20, 0, Word(0), Word(0), Word(0), "item-2", 0})},
        {"node name after its colon", [](TTreeStream& s) { s.OpenNode("Track:trk", 0); },
         Concat({Word(0), 0, 0, 20, 0, Word(0), Word(0), Word(0), "trk", 0})},
        {"8-character text, small form",
         [](TTreeStream& s) { s.WriteString(0, "abcdefgh", "str"); },
         Concat({Word(0), 9, 12, 8, 0, "str", 0, "abcdefgh", 0})},
        {"255-character text, large form",
         [&](TTreeStream& s) { s.WriteString(0, text255.c_str(), "str"); },
         Concat({Word(0), 0, 16, 12, 0, Word(256), "str", 0, text255.c_str(), 0})},
        {"0-byte binary value, large form", [](TTreeStream& s) { s.WriteValue("", 0, "bin", 0); },
         Concat({Word(0), 0, 16, 12, 0, Word(0), "bin", 0})},
        {"binary value with an index and a 4-character name",
         [](TTreeStream& s) { s.WriteValue("\x01\x02", 2, "data", 7); },
         Concat({Word(0), 2, 16, 8, 0, "data7", 0, 0, 0, 1, 2})},
        {"WriteNumber64(1)", [](TTreeStream& s) { s.WriteNumber64(1); },
         Concat({Word(0), 8, 12, 8, 0, "v64", 0, 1, 0, 0, 0, 0, 0, 0, 0})},
        {"WriteNumber64(-2)", [](TTreeStream& s) { s.WriteNumber64(-2); },
         Concat({Word(0), 8, 12, 8, 0, "v64", 0, 0xFE, Repeat(0xFF, 7)})},
    };
    for (const RecordCase& c : cases) {
        // A new stream for each case keeps the record at offset 24 and its sibling link at 0.
        TTreeStream stream(kBinaryTree);
        c.write(stream);
        EXPECT_EQ(BytesFrom(stream, kFirstRecord), c.record) << c.what;
        // The root's first and last child.
        EXPECT_EQ(BytesFrom(stream, 0), Concat({Word(0), 0, 0, 20, 0, Word(0), Word(kFirstRecord),
                                                Word(kFirstRecord), 0, 0, 0, 0, c.record}))
            << c.what;
    }
}

// The second constructor argument selects the swapped order, so the 1 lands in the last of the
// eight data bytes. Reading has to swap under the same setting: taken low byte first, these bytes
// would give 1 << 56.
TEST(BinaryTree, SwapStoresNumbersBigEndian) {
    TTreeStream stream(kBinaryTree, true);
    stream.WriteNumber64(1);
    EXPECT_EQ(BytesFrom(stream, kFirstRecord),
              Concat({Word(0), 8, 12, 8, 0, "v64", 0, Repeat(0, 7), 1}));
    EXPECT_EQ(stream.ReadNumber64(), 1);
}

// The value "a" has its data at 52 + 12 = 64 and ends at 66, so the value after it starts at 68.
// The alignment is made up when the next record is written; the last record gets none.
TEST(BinaryTree, SiblingsLinkInOrderAndRecordsAlign) {
    TTreeStream stream(kBinaryTree);
    stream.OpenNode("abcd", 0); // 20 + 5 bytes: the next record aligns to 52
    uint32_t node = stream.Current();
    stream.WriteString(0, "x", "a");
    stream.WriteString(0, "y", "b");
    const char* data = stream.Data();
    EXPECT_EQ(node, kFirstRecord);
    // The words at node + 12 and node + 16 are the first and the last child. Adding "b" leaves the
    // first at 52, moves the last to 68 and links the record at 52 to 68; if one of the three were
    // missed, walking the chain and appending to it would disagree.
    EXPECT_EQ(tree_record::ReadWord(data + node + 12), 52u);
    EXPECT_EQ(tree_record::ReadWord(data + 52), 68u);
    EXPECT_EQ(tree_record::ReadWord(data + node + 16), 68u);
    // Offset 44 is where the node's name starts, 24 + 20. The link of "b" is 0, the end of the
    // chain.
    EXPECT_EQ(BytesFrom(stream, 44),
              Concat({"abcd",   0, 0,  0, 0,                             // name, alignment
                      Word(68), 2, 12, 8, 0, "a", 0, 0, 0, "x", 0, 0, 0, // alignment
                      Word(0),  2, 12, 8, 0, "b", 0, 0, 0, "y", 0}));
}

// A path with a leading '/' starts at the root whatever node is current: "/a/b" is opened from
// inside "deep", yet "a" is then found directly under the root.
TEST(BinaryTree, OpenNodeReusesNodesAndFollowsPaths) {
    TTreeStream stream(kBinaryTree);
    stream.OpenNode("deep", 0);
    stream.OpenNode("/a/b", 0);
    uint32_t b = stream.Current();
    stream.SetCurrent(stream.Root());
    ASSERT_TRUE(stream.FindNode("a", 0));
    ASSERT_TRUE(stream.FindNode("b", 0));
    EXPECT_EQ(stream.Current(), b);

    // Taken before the repeated calls, so that the growth checked further down can come from the
    // two new nodes alone; opening what exists must add nothing.
    uint32_t size = stream.Size();
    stream.OpenNode("/a/b", 0);
    EXPECT_EQ(stream.Current(), b);
    stream.OpenNode("/", 0);
    EXPECT_EQ(stream.Current(), stream.Root());
    stream.OpenNode("item", 3);
    uint32_t item = stream.Current();
    stream.SetCurrent(stream.Root());
    stream.OpenNode("item", 3);
    EXPECT_EQ(stream.Current(), item);
    stream.SetCurrent(stream.Root());
    stream.OpenNode("Track:trk", 0);
    uint32_t track = stream.Current();
    stream.SetCurrent(stream.Root());
    stream.OpenNode("Track:trk", 0);
    EXPECT_EQ(stream.Current(), track);
    // The buffer ended at 100 before: the root to 24, "deep" to 49, "a" from 52 and "b" from 76.
    // "item3" takes 100 to 126, and "trk" starts at 128 and ends at 152, which is 28 + 24 more.
    EXPECT_EQ(stream.Size(), size + 28u + 24u); // item3 (26, then aligned) and trk

    // A value of the same name written first does not hide the node.
    stream.SetCurrent(stream.Root());
    stream.WriteString(0, "v", "shared");
    // The value stands earlier in the chain, so the lookup has to go by the kind of record as well
    // as the name. If it gave up at the value, the second call would make another node instead of
    // finding this one.
    stream.OpenNode("shared", 0);
    uint32_t shared = stream.Current();
    stream.SetCurrent(stream.Root());
    stream.OpenNode("shared", 0);
    EXPECT_EQ(stream.Current(), shared);

    // FindNode forms its names as OpenNode does: the index is appended, the part before the colon
    // dropped, and a leading '/' goes back to the root. Otherwise nodes made by the one could not
    // be found by the other.
    stream.SetCurrent(stream.Root());
    EXPECT_TRUE(stream.FindNode("item", 3));
    stream.SetCurrent(stream.Root());
    EXPECT_TRUE(stream.FindNode("Track:trk", 0));
    EXPECT_EQ(stream.Current(), track);
    stream.SetCurrent(stream.Root());
    EXPECT_TRUE(stream.FindNode("/a/b", 0));
    EXPECT_EQ(stream.Current(), b);
    EXPECT_TRUE(stream.FindNode("/", 0));
    EXPECT_EQ(stream.Current(), stream.Root());
}

// A path moves the current node as it is followed: when "/a/missing" fails, "a" has already been
// entered. A caller that needs its old place after a failed path has to save and restore it.
TEST(BinaryTree, FindNodeOfAMissingNameChangesNothing) {
    TTreeStream stream(kBinaryTree);
    stream.OpenNode("a", 0);
    stream.WriteString(0, "x", "str");
    uint32_t a = stream.Current();
    ASSERT_TRUE(stream.FindValue("str"));
    uint32_t cursor = stream.Cursor();
    EXPECT_FALSE(stream.FindNode("missing", 0));
    EXPECT_EQ(stream.Current(), a);
    EXPECT_FALSE(stream.FindNode("/a/missing", 0));
    // A missing path component leaves the last one found current.
    EXPECT_EQ(stream.Current(), a);
    // The cursor was saved after a value was found. Offset 0 belongs to the root, so a cursor on a
    // value differs from 0.
    EXPECT_NE(cursor, 0u);
    EXPECT_FALSE(stream.FindNode("str", 0)) << "a value is not a node";
}

// A read by name starts after the cursor and leaves the cursor on the value it found, so reading
// in the written order moves on by one sibling per call.
TEST(BinaryTree, CursorReadsInOrderAndWrapsAround) {
    TTreeStream stream(kBinaryTree);
    const char* names[] = {"n1", "n2", "n3", "n4"};
    std::vector<uint32_t> offsets;
    // AlignTo gives the offset at which the next record will start. A record here takes 12 + 3 =
    // 15 bytes, so the four stand at 24, 40, 56 and 72.
    for (const char* name : names) {
        offsets.push_back(stream.AlignTo(4));
        stream.WriteString(0, name, name);
    }
    for (size_t i = 0; i < 4; ++i) {
        TString<char> text;
        stream.ReadString(text, "", names[i]);
        EXPECT_EQ(Show(text), names[i]);
        EXPECT_EQ(stream.Cursor(), offsets[i]);
        EXPECT_EQ(stream.CursorParent(), stream.Root());
    }
    // After the last, the first: the search after the cursor finds nothing
    // and starts once more from the first child.
    EXPECT_EQ(stream.FindChild(0, "n1", true), offsets[0]);
    EXPECT_EQ(stream.FindChild(0, "n3", true), offsets[2]);
    // A miss with the cursor in use returns 0 and also clears the cursor, so a search after it
    // starts from the first child. Offset 0 can stand for "none" because the root lies there and
    // is no node's child.
    EXPECT_EQ(stream.FindChild(0, "missing", true), 0u);
    EXPECT_EQ(stream.Cursor(), 0u);
    // A search without the cursor leaves it where it was.
    EXPECT_EQ(stream.FindChild(0, "n2", false), offsets[1]);
    EXPECT_EQ(stream.Cursor(), 0u);
}

// The same reads must succeed on the buffer that was written and on one that was loaded. The byte
// order given to LoadTree has to match the constructor's: "val" is written as the raw bytes 0, 0,
// 0, 5, which read as 5 only in the swapped order.
TEST(BinaryTree, ValuesReadBackOnTheWritingStreamAndWhenLoaded) {
    TTreeStream stream(kBinaryTree, true);
    stream.OpenNode("file", 2);
    stream.WriteString(0, "C:\\a.wav", "str");
    stream.WriteNumber64(-77);
    stream.WriteValue("\x00\x00\x00\x05", 4, "val", 0);
    // The first pass ends by loading the stream with a copy of its own bytes, so the second pass
    // reads a loaded tree.
    for (int pass = 0; pass < 2; ++pass) {
        stream.SetCurrent(stream.Root());
        ASSERT_TRUE(stream.FindNode("file", 2)) << pass;
        TString<char> text;
        stream.ReadString(text, "none", "str");
        EXPECT_EQ(Show(text), "C:\\a.wav");
        EXPECT_TRUE(stream.HasNumber64());
        EXPECT_EQ(stream.ReadNumber64(), -77);
        EXPECT_EQ(stream.ReadNumber32(), 5);
        // The string still holds the path from the read before, so this shows that a missing value
        // replaces the old text with the default.
        stream.ReadString(text, "none", "missing");
        EXPECT_EQ(Show(text), "none");
        const char* data = stream.FindValue("str");
        ASSERT_TRUE(data);
        EXPECT_STREQ(data, "C:\\a.wav");
        Bytes copy(stream.Data(), stream.Data() + stream.Size());
        stream.LoadTree(copy.data(), static_cast<uint32_t>(copy.size()), true);
    }
    // The channel of a loaded tree reads on from a value's data.
    stream.SetCurrent(stream.Root());
    ASSERT_TRUE(stream.FindNode("file", 2));
    ASSERT_TRUE(stream.FindValue("str"));
    char bytes[4];
    EXPECT_EQ(stream.Channel().Transfer(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "C:\\a");
}

// HasNumber64 tells whether a value named "v64" is there, not whether it can be read: one byte of
// data satisfies it, while ReadNumber64 needs eight and gives 0. A 0 can therefore mean a stored
// 0, a missing value or one that is too short.
TEST(BinaryTree, MissingNumbersAreZero) {
    TTreeStream stream(kBinaryTree);
    stream.OpenNode("n", 0);
    EXPECT_FALSE(stream.HasNumber64());
    EXPECT_EQ(stream.ReadNumber64(), 0);
    EXPECT_EQ(stream.ReadNumber32(), 0);
    stream.WriteValue("\x01", 1, "v64", 0); // too short for a number
    EXPECT_TRUE(stream.HasNumber64());
    EXPECT_EQ(stream.ReadNumber64(), 0);
}

// The plain form keeps neither nodes nor names: OpenNode writes nothing, a text goes in with its
// terminator, the number as eight bytes, and a raw value behind a four-byte length. Reads must
// therefore come in the order of the writes.
TEST(PlainStream, ValuesFollowEachOther) {
    TTreeStream stream(kPlainStream, true);
    stream.OpenNode("ignored", 3);
    stream.WriteString(0, "ab", "str");
    stream.WriteNumber64(1);
    stream.WriteValue("xyz", 3, "bin", 0);
    // Word puts the low byte first, so Word(0x03000000) is 0, 0, 0, 3, the length of "xyz" in the
    // swapped order.
    EXPECT_EQ(BytesFrom(stream, 0), Concat({"ab", 0, Repeat(0, 7), 1, Word(0x03000000), "xyz"}));

    Bytes copy = BytesFrom(stream, 0);
    stream.LoadPlain(copy.data(), static_cast<uint32_t>(copy.size()), true);
    // There are no names to compare, so FindNode succeeds even for a node that was not written,
    // and the reads below take the next bytes.
    EXPECT_TRUE(stream.FindNode("anything", 0));
    TString<char> text;
    stream.ReadString(text, "default", "str");
    EXPECT_EQ(Show(text), "ab");
    EXPECT_TRUE(stream.HasNumber64());
    EXPECT_EQ(stream.ReadNumber64(), 1);
    // The next four bytes are the length in front of "xyz", so the number read is 3.
    EXPECT_EQ(stream.ReadNumber32(), 0x03000000 >> 24);
}

// Names the records cannot hold are refused before anything is written.
struct RefusalCase {
    // One write and whether it must throw. Accepted and refused lengths stand side by side, which
    // fixes each limit from both sides.
    const char* what;
    std::function<void(TTreeStream&)> write;
    bool refused;
};

TEST(BinaryTree, NamesTooLongAreRefusedWithoutWriting) {
    // The data offset is one byte and a multiple of 4, so 252 is the largest. In the small form 8
    // + 243 + 1 = 252 fits, while 8 + 244 + 1 = 253 aligns to 256 and does not. The large form's
    // header is 4 bytes longer, which lowers its limit to 239.
    const std::string n243(243, 'n'), n244(244, 'n'), n239(239, 'n'), n240(240, 'n');
    // Nodes have no data offset; their limit is on the name together with its index. 252
    // characters and "100" make 255, which is accepted, and 253 make 256, which is refused.
    const std::string n252(252, 'n'), n253(253, 'n');
    // The digits of an index count towards the length: n243.c_str() + 2 leaves 241 characters, and
    // "10" brings them to 243, which fits, while 243 characters and "1" make 244. A node name
    // without an index has no such limit, as the one of 506 characters shows.
    const RefusalCase cases[] = {
        {"small value, 243 characters",
         [&](TTreeStream& s) { s.WriteValue("x", 1, n243.c_str(), 0); }, false},
        {"small value, 244 characters",
         [&](TTreeStream& s) { s.WriteValue("x", 1, n244.c_str(), 0); }, true},
        {"small value, 241 and two digits",
         [&](TTreeStream& s) { s.WriteString(10, "x", n243.c_str() + 2); }, false},
        {"small value, 243 and one digit",
         [&](TTreeStream& s) { s.WriteString(1, "x", n243.c_str()); }, true},
        {"large value, 239 characters",
         [&](TTreeStream& s) { s.WriteValue("", 0, n239.c_str(), 0); }, false},
        {"large value, 240 characters",
         [&](TTreeStream& s) { s.WriteValue("", 0, n240.c_str(), 0); }, true},
        {"node, 252 and three digits", [&](TTreeStream& s) { s.OpenNode(n252.c_str(), 100); },
         false},
        {"node, 253 and three digits", [&](TTreeStream& s) { s.OpenNode(n253.c_str(), 100); },
         true},
        {"node path, last too long",
         [&](TTreeStream& s) { s.OpenNode(("/a/" + n253).c_str(), 100); }, true},
        {"node without index, any length",
         [&](TTreeStream& s) { s.OpenNode((n253 + n253).c_str(), 0); }, false},
    };
    for (const RefusalCase& c : cases) {
        TTreeStream stream(kBinaryTree);
        // Something to lose: a write that stopped halfway would show in the links or the size of
        // these records, or in the text read back at the end.
        stream.OpenNode("keep", 0);
        stream.WriteString(0, "kept", "str");
        Bytes before = BytesFrom(stream, 0);
        uint32_t current = stream.Current();
        bool refused = false;
        try {
            c.write(stream);
        } catch (const TException& error) {
            refused = true;
            EXPECT_EQ(Show(*error.Message()), "The tree stream cannot hold this name");
        }
        EXPECT_EQ(refused, c.refused) << c.what;
        // The check has to come before the first byte and the first move. In the path case "a"
        // alone would be acceptable, yet it must not be made either, so the whole path is judged
        // before a part of it is opened.
        if (refused) {
            EXPECT_EQ(BytesFrom(stream, 0), before) << c.what;
            EXPECT_EQ(stream.Current(), current) << c.what;
        }
        // The tree reads as before.
        stream.SetCurrent(stream.Root());
        ASSERT_TRUE(stream.FindNode("keep", 0)) << c.what;
        TString<char> text;
        stream.ReadString(text, "", "str");
        EXPECT_EQ(Show(text), "kept") << c.what;
    }
}

// After LoadTree the stream is for reading: opening a node that does not exist and writing a value
// both throw, and the loaded bytes stay as they were.
TEST(BinaryTree, ALoadedTreeIsNotWritten) {
    TTreeStream stream(kBinaryTree);
    Bytes copy = BytesFrom(stream, 0);
    stream.LoadTree(copy.data(), static_cast<uint32_t>(copy.size()), false);
    EXPECT_THROW(stream.OpenNode("a", 0), TException);
    EXPECT_THROW(stream.WriteNumber64(1), TException);
    EXPECT_EQ(BytesFrom(stream, 0), copy);
}

} // namespace

namespace {

// The file is removed before the first lookup, so the reads are served from what LoadTreeFile took
// in. The second load then finds no file and has to report that by returning false, not by
// throwing.
TEST(BinaryTree, LoadsATreeFromAFile) {
    TTreeStream written(kBinaryTree);
    written.OpenNode("file", 0);
    written.WriteString(0, "from disk", "str");
    const char* path = "tree_stream_test.bin";
    // Binary mode matters: a translation of line ends would shift the offsets that link the
    // records.
    std::FILE* file = std::fopen(path, "wb");
    ASSERT_TRUE(file);
    std::fwrite(written.Data(), 1, written.Size(), file);
    std::fclose(file);

    TTreeStream stream(kBinaryTree);
    ASSERT_TRUE(stream.LoadTreeFile(path, false));
    std::remove(path);
    ASSERT_TRUE(stream.FindNode("file", 0));
    TString<char> text;
    stream.ReadString(text, "", "str");
    EXPECT_EQ(Show(text), "from disk");
    EXPECT_FALSE(stream.LoadTreeFile(path, false));
}

} // namespace

namespace {

// A node of many children: the searches give what a walk of the siblings
// gives, through the index the first long walk builds.
TEST(BinaryTree, SearchesInALargeNode) {
    TTreeStream stream(kBinaryTree);
    std::vector<uint32_t> offsets;
    for (int i = 0; i < 200; ++i) {
        offsets.push_back(stream.AlignTo(4));
        // Two children share a name, so the searches below show which of them is picked.
        std::string name = i == 50 || i == 150 ? "dup" : "v" + std::to_string(i);
        stream.WriteString(0, "t", name.c_str());
    }
    struct Search {
        const char* name;
        bool useCursor;
        int expected; // position, -1 for none
    };
    // The order of these searches matters, since each one using the cursor starts where the last
    // one left it. "dup" gives 50, then 150, then 50 again after wrapping round. "v5" after "v11"
    // wraps too. "missing" clears the cursor, so "dup" starts from the front, and "v0" is searched
    // without the cursor, which stays at 50 and lets the last "dup" give 150.
    const Search searches[] = {
        {"v199", false, 199}, {"dup", true, 50}, {"dup", true, 150}, {"dup", true, 50},
        {"v10", true, 10},    {"v11", true, 11}, {"v5", true, 5},    {"missing", true, -1},
        {"dup", true, 50},    {"v0", false, 0},  {"dup", true, 150},
    };
    for (int pass = 0; pass < 2; ++pass) {
        // Both passes start without a cursor and must give the same positions, although the second
        // has one more child to search.
        stream.SetCursor(0, 0);
        for (const Search& s : searches) {
            uint32_t expected = s.expected < 0 ? 0 : offsets[s.expected];
            EXPECT_EQ(stream.FindChild(0, s.name, s.useCursor), expected) << s.name << pass;
        }
        // A write under the node drops its index; the next walk builds it anew.
        offsets.push_back(stream.AlignTo(4));
        std::string late = "late" + std::to_string(pass);
        stream.WriteString(0, "t", late.c_str());
        // Searched straight after the write: an index kept from before it would not contain this
        // record.
        EXPECT_EQ(stream.FindChild(0, late.c_str(), false), offsets.back());
    }
}

// Searches in an indexed node give what a walk of the siblings gives: the
// first of the name after the cursor, else the first from the start. A
// model walk checks a run of searches in and out of the written order, on
// a node whose names are all different and on one with repeated names.
TEST(BinaryTree, IndexedSearchesAgreeWithTheWalk) {
    for (bool repeated : {false, true}) {
        TTreeStream stream(kBinaryTree);
        std::vector<std::string> names;
        std::vector<uint32_t> offsets;
        // In the repeated run the names go round from "v0" to "v6", so the nearest match after the
        // cursor counts: from position 10, "v5" is found at 12 and not at 5.
        for (int i = 0; i < 300; ++i) {
            names.push_back("v" + std::to_string(repeated ? i % 7 : i));
            offsets.push_back(stream.AlignTo(4));
            stream.WriteString(0, "t", names.back().c_str());
        }
        // The model of a search. An `after` of -1 skips the first loop; otherwise the positions
        // behind it are tried first, and then the whole list from 0, so the cursor's own position
        // is the last that can match.
        auto walk = [&](const std::string& name, int after) {
            for (size_t at = after + 1; after >= 0 && at < names.size(); ++at)
                if (names[at] == name)
                    return static_cast<int>(at);
            for (size_t at = 0; at < names.size(); ++at)
                if (names[at] == name)
                    return static_cast<int>(at);
            return -1;
        };
        int cursor = -1; // position of the cursor, -1 for none
        uint32_t seed = 7;
        for (int i = 0; i < 2000; ++i) {
            // The seed is fixed, so the run is the same each time and the `i` in a failure message
            // leads back to the same search. Unsigned arithmetic makes the overflow here well
            // defined.
            seed = seed * 1103515245u + 12345u;
            // Mostly the next name, as reading in order does.
            int wanted = (seed >> 16) % 4 != 0 ? (cursor + 1) % 300 : (seed >> 8) % 300;
            // Now and then a name that no child has is asked for, to test the miss: the result
            // must be 0 and the cursor gone.
            std::string name = (seed >> 4) % 50 == 0 ? "missing" : names[wanted];
            bool useCursor = (seed >> 12) % 5 != 0;
            if ((seed >> 20) % 9 == 0) {
                stream.SetCursor(0, stream.Root()); // no cursor: the search starts from the first
                cursor = -1;
            }
            // The model's answer depends on the cursor before the search, so `cursor` must stay in
            // step with the stream's own. It is changed after a search that used the cursor, a
            // miss setting it to -1, and left alone after one that did not.
            int expected = walk(name, useCursor ? cursor : -1);
            uint32_t found = stream.FindChild(0, name.c_str(), useCursor);
            ASSERT_EQ(found, expected < 0 ? 0u : offsets[expected]) << name << " " << i;
            if (useCursor)
                cursor = expected;
        }
    }
}

// Nodes a builder appended are found by OpenNode, the first of a name.
TEST(BinaryTree, OpenNodeFindsAppendedNodes) {
    // AppendNode makes a node without looking for one of the same name and enters it. That gives
    // the root two nodes "x", and "y" lies under the second.
    TTreeStream stream(kBinaryTree);
    stream.AppendNode("x");
    uint32_t first = stream.Current();
    stream.SetCurrent(stream.Root());
    stream.AppendNode("x");
    stream.AppendNode("y");
    uint32_t y = stream.Current();
    uint32_t size = stream.Size();
    stream.SetCurrent(stream.Root());
    stream.OpenNode("x", 0);
    EXPECT_EQ(stream.Current(), first);
    stream.OpenNode("y", 0);
    // The first "x" has no "y", so OpenNode makes one there. The "y" under the second "x" cannot
    // be reached by this path, because the name leads to the first.
    EXPECT_NE(stream.Current(), y) << "y was made under the second x";
    stream.SetCurrent(stream.Root());
    stream.OpenNode("x", 0);
    stream.OpenNode("y", 0);
    uint32_t madeY = stream.Current();
    stream.SetCurrent(stream.Root());
    stream.OpenNode("x", 0);
    stream.OpenNode("y", 0);
    EXPECT_EQ(stream.Current(), madeY);
    // The one addition since `size` was taken is the "y" under the first "x": 20 + 2 bytes,
    // brought up to the 24 a node takes at least. The later calls found it again.
    EXPECT_EQ(stream.Size(), size + 24u);
}

} // namespace

namespace {

// A stream whose names are looked up in upper case: reads go through the
// mapping, writes store the name as given.
class UpperCaseStream : public TTreeStream {
public:
    UpperCaseStream() : TTreeStream(kBinaryTree) {}
    // The stream applies this to the name asked for and compares the result with the names as
    // stored. A name stored with small letters can therefore no longer be found through this
    // class.
    TString<char> MapName(const char* name) const override {
        TString<char> mapped(name);
        // The letters are changed in place, one byte for one, so the length stays right; bytes
        // outside 'a' to 'z' are left as they are.
        char* text = mapped.GetBuffer();
        for (int32_t i = 0; i < mapped.Length(); ++i)
            if (text[i] >= 'a' && text[i] <= 'z')
                text[i] = static_cast<char>(text[i] - 'a' + 'A');
        return mapped;
    }
};

TEST(BinaryTree, ReadsLookUpTheMappedName) {
    UpperCaseStream stream;
    stream.OpenNode("NODE", 0);
    stream.WriteString(0, "upper", "STR");
    // Two values whose names differ in case alone. A read of "str" looks for "STR" and gets
    // "upper"; this second one is stored but out of reach by name.
    stream.WriteString(0, "lower", "str");
    stream.OpenNode("/lower", 0);
    stream.SetCurrent(stream.Root());
    EXPECT_FALSE(stream.FindNode("lower", 0));
    ASSERT_TRUE(stream.FindNode("node", 0));
    TString<char> text;
    stream.ReadString(text, "", "str");
    EXPECT_EQ(Show(text), "upper");
    EXPECT_FALSE(stream.HasNumber64());
    stream.WriteNumber64(5); // stored as "v64", looked up as "V64"
    EXPECT_FALSE(stream.HasNumber64());
    EXPECT_EQ(stream.ReadNumber64(), 0);

    // The default mapping: the part after the first ':', as stored.
    TTreeStream plain(kBinaryTree);
    plain.WriteString(0, "t", "Track:trk");
    // "Other:trk" and the stored "Track:trk" both come down to "trk", so they match. What stood
    // before the colon is not kept, and "Track" finds nothing.
    EXPECT_TRUE(plain.FindValue("Other:trk"));
    EXPECT_FALSE(plain.FindValue("Track"));
}

} // namespace
