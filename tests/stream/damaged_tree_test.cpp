// Trees read from damaged or crafted buffers: every read stays inside the
// buffer (the sanitizers watch), damage reads as missing, and cycles end.

#include "framework/stream/tree_stream.h"
#include "test_text.h"
#include "tree_stream_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// root (0-23), node "file" (24-48), value "str" = "abc" (52-67), value
// "v64" = 9 (68-87).
Bytes SampleTree() {
    TTreeStream stream(kBinaryTree);
    stream.OpenNode("file", 0);
    stream.WriteString(0, "abc", "str");
    stream.WriteNumber64(9);
    return BytesFrom(stream, 0);
}

// What a caller gets out of a sample tree. With nothing readable it is {false, "-", 0, false},
// where "-" is the default passed to ReadString.
struct Reading {
    bool node;
    std::string text;
    int64_t number;
    bool hasNumber;
};

// Makes the same reads whether or not "file" was found. If it was not, the root stays current; it
// holds no values of its own, so the reads must come back as missing.
Reading ReadSample(const Bytes& bytes) {
    TTreeStream stream(kBinaryTree);
    // An exact copy on the heap: a read past its end is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
    // The data pointer of an empty vector may be null, which memcpy must not be given even for 0
    // bytes.
    if (!bytes.empty())
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    stream.LoadTree(exact.get(), static_cast<uint32_t>(bytes.size()), false);
    Reading reading{stream.FindNode("file", 0), "", 0, false};
    TString<char> text;
    stream.ReadString(text, "-", "str");
    reading.text = Show(text);
    reading.hasNumber = stream.HasNumber64();
    reading.number = stream.ReadNumber64();
    // A name that is not there makes the search follow the chain to its end, so an unnoticed cycle
    // would hang here.
    EXPECT_EQ(stream.FindValue("missing"), nullptr);
    return reading;
}

// Copied with memcpy because `at` need not be aligned for a uint32_t in a byte buffer.
void PutWord(Bytes& bytes, size_t at, uint32_t word) {
    std::memcpy(bytes.data() + at, &word, 4);
}

TEST(DamagedTree, EveryTruncationReadsWhatIsLeft) {
    const Bytes whole = SampleTree();
    ASSERT_EQ(whole.size(), 88u);
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        // A record counts as present once its header and name are whole: the node's name ends at
        // 49, the number's at 80. Data is judged separately, so with 80 to 87 bytes "v64" exists
        // but reads as 0. The text needs its data up to 68; before that the default comes back,
        // not a shortened text.
        Reading reading = ReadSample(Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_EQ(reading.node, cut >= 49) << cut;
        EXPECT_EQ(reading.text, cut >= 68 ? "abc" : "-") << cut;
        EXPECT_EQ(reading.hasNumber, cut >= 80) << cut;
        EXPECT_EQ(reading.number, cut >= 88 ? 9 : 0) << cut;
    }
}

struct DamageCase {
    const char* what;
    std::function<void(Bytes&)> damage;
    Reading expected;
};

TEST(DamagedTree, CraftedFieldsReadAsMissing) {
    // Damage to a value's data costs that value alone: with a bad length or data offset in "str",
    // the number behind it still reads 9. A bad name offset or link ends the chain there, so the
    // number is lost as well. The byte at 6 also tells the kind of a record, 20 for a node, so
    // writing 8 there turns the root or "file" into a value. The link 0xFFFFFFFC is aligned, but
    // adding 8 to it wraps to 4 in 32 bits, which a bounds check has to allow for.
    const DamageCase cases[] = {
        {"intact", [](Bytes&) {}, {true, "abc", 9, true}},
        {"first child beyond the end",
         [](Bytes& b) { PutWord(b, 36, 1000); },
         {true, "-", 0, false}},
        {"first child near the 32-bit end",
         [](Bytes& b) { PutWord(b, 36, 0xFFFFFFFC); },
         {true, "-", 0, false}},
        {"first child not aligned", [](Bytes& b) { PutWord(b, 36, 53); }, {true, "-", 0, false}},
        {"sibling linked to itself", [](Bytes& b) { PutWord(b, 52, 52); }, {true, "abc", 0, false}},
        {"sibling linked back to the node",
         [](Bytes& b) { PutWord(b, 68, 24); },
         {true, "abc", 9, true}},
        {"two siblings in a cycle", [](Bytes& b) { PutWord(b, 68, 52); }, {true, "abc", 9, true}},
        {"node linked to itself as its child",
         [](Bytes& b) {
             // With 0 as its first child the root has no children, so "file" is not reached.
             PutWord(b, 12, 0);
             PutWord(b, 36, 24);
             PutWord(b, 24, 24);
         },
         {false, "-", 0, false}},
        {"small length beyond the end", [](Bytes& b) { b[56] = 255; }, {true, "-", 9, true}},
        {"large length beyond the end",
         [](Bytes& b) {
             // Length byte 0 switches the record to the large form, whose length word stands at 52
             // + 8 = 60.
             b[56] = 0;
             b[57] = 16;
             b[58] = 12;
             PutWord(b, 60, 0xFFFFFFF0);
         },
         {true, "-", 9, true}},
        {"data offset inside the header", [](Bytes& b) { b[57] = 4; }, {true, "-", 9, true}},
        {"header size beyond the end", [](Bytes& b) { b[58] = 250; }, {true, "-", 0, false}},
        {"header size too small", [](Bytes& b) { b[58] = 2; }, {true, "-", 0, false}},
        {"text without terminator", [](Bytes& b) { b[67] = 'd'; }, {true, "abcd", 9, true}},
        {"root is a value", [](Bytes& b) { b[6] = 8; }, {false, "-", 0, false}},
        {"node is a value", [](Bytes& b) { b[30] = 8; }, {false, "-", 0, false}},
    };
    for (const DamageCase& c : cases) {
        Bytes bytes = SampleTree();
        c.damage(bytes);
        Reading reading = ReadSample(bytes);
        EXPECT_EQ(reading.node, c.expected.node) << c.what;
        EXPECT_EQ(reading.text, c.expected.text) << c.what;
        EXPECT_EQ(reading.number, c.expected.number) << c.what;
        EXPECT_EQ(reading.hasNumber, c.expected.hasNumber) << c.what;
    }
}

// A root with values "v0" to "v99", long enough a chain for its node to get
// an index; the values' offsets into `offsets`.
Bytes LongChain(std::vector<uint32_t>& offsets) {
    TTreeStream written(kBinaryTree);
    for (int i = 0; i < 100; ++i) {
        offsets.push_back(written.AlignTo(4));
        written.WriteString(0, "t", ("v" + std::to_string(i)).c_str());
    }
    return BytesFrom(written, 0);
}

// The long chain linked back into itself.
TEST(DamagedTree, ACycleInALargeNodeEnds) {
    std::vector<uint32_t> offsets;
    Bytes bytes = LongChain(offsets);
    // The last value now links back to position 50 instead of ending the chain, so 50 to 99 form a
    // loop.
    PutWord(bytes, offsets[99], offsets[50]);
    TTreeStream stream(kBinaryTree);
    stream.LoadTree(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
    EXPECT_EQ(stream.FindChild(0, "missing", true), 0u);
    EXPECT_EQ(stream.FindChild(0, "v99", true), offsets[99]);
    // The cursor is on "v99", and from there the links stay inside the loop. "v10" lies before it,
    // so the search has to notice the repetition and start over from the first child.
    EXPECT_EQ(stream.FindChild(0, "v10", true), offsets[10]);
    EXPECT_EQ(stream.FindChild(0, "v60", false), offsets[60]);
    EXPECT_EQ(stream.FindChild(0, "missing", false), 0u);
}

// The long chain linked in falling offsets (no cycle): searches by name and
// from the cursor find what the walk finds.
TEST(DamagedTree, AChainInFallingOffsetsIsSearchedInItsOwnOrder) {
    std::vector<uint32_t> offsets;
    Bytes bytes = LongChain(offsets);
    PutWord(bytes, 12, offsets[99]); // the root's first child
    PutWord(bytes, 16, offsets[0]);  // and its last
    // The chain now runs from "v99" down to "v0", against the order in the buffer. An index that
    // went by offsets would take the wrong record for the next one.
    for (int i = 0; i < 100; ++i)
        PutWord(bytes, offsets[i], i == 0 ? 0 : offsets[i - 1]);
    TTreeStream stream(kBinaryTree);
    stream.LoadTree(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
    EXPECT_EQ(stream.FindChild(0, "v50", true), offsets[50]);
    EXPECT_EQ(stream.FindChild(0, "v49", true), offsets[49]);
    // Behind "v49" the chain holds "v48" to "v0" only, so "v70" is met after starting again from
    // "v99".
    EXPECT_EQ(stream.FindChild(0, "v70", true), offsets[70]); // after wrapping round
    EXPECT_EQ(stream.FindChild(0, "v10", false), offsets[10]);
    EXPECT_EQ(stream.FindChild(0, "missing", true), 0u);
}

} // namespace
