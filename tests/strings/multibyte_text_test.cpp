#include "framework/strings/multibyte_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Lead bytes of a double-byte code page of the kind the Windows ANSI code
// pages of East Asia use; trail bytes there include '\\', '|' and letters.
LeadByteSet DoubleByteLeads() {
    LeadByteSet leads;
    leads.AddRange(0x81, 0x9F);
    leads.AddRange(0xE0, 0xFC);
    return leads;
}

MultiByteText View(const LeadByteSet& leads, const char* text) {
    return MultiByteText(leads, text, static_cast<int32_t>(std::strlen(text)));
}

TEST(MultiByteText, ADoubleByteCharacterIsOneUnit) {
    const LeadByteSet leads = DoubleByteLeads();
    const char text[] = "a\x95\x5C"
                        "b\x81";
    MultiByteText view = View(leads, text);
    EXPECT_EQ(view.SizeAt(0), 1);
    EXPECT_EQ(view.SizeAt(1), 2);
    EXPECT_EQ(view.CharAt(1), 0x955Cu);
    EXPECT_EQ(view.CharAt(3), uint32_t{'b'});
    // A lead byte at the very end stands alone.
    EXPECT_EQ(view.SizeAt(4), 1);
    EXPECT_EQ(view.CharAt(4), 0x81u);
    EXPECT_TRUE(LeadByteSet().IsSingleByte());
    EXPECT_FALSE(leads.IsSingleByte());
}

TEST(MultiByteText, TrailBytesAreNeverSeparatorsOrSetMembers) {
    const LeadByteSet leads = DoubleByteLeads();
    const LeadByteSet single;
    struct Case {
        const char* text;
        char wanted;
        int32_t doubleByte;
        int32_t singleByte;
    };
    const Case cases[] = {
        {"\x95\x5C/x", '\\', -1, 1}, {"\x95/x", '/', -1, 1}, {"a\x95\x41/b", '/', 3, 3},
        {"x:y", ':', 1, 1},          {"", '/', -1, -1},      {"\x81", '\x81', 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(View(leads, c.text).Find(c.wanted), c.doubleByte) << c.text;
        EXPECT_EQ(View(single, c.text).Find(c.wanted), c.singleByte) << c.text;
    }
}

TEST(MultiByteText, SpansCountWholeCharacters) {
    const LeadByteSet leads = DoubleByteLeads();
    struct Case {
        const char* text;
        const char* set;
        int32_t leading;
        int32_t endBeforeTrailing;
    };
    const Case cases[] = {
        {"\\\\a\x95\x5C", "\\", 2, 5}, // the trail byte 0x5C is no backslash
        {"\x95\x5C\\", "\\", 0, 2},
        {"\x95\x5C\x95\x5C", "\x95\x5C", 4, 0}, // a double-byte member matches as a whole
        {"\x95\x41", "\x95\x5C", 0, 2},
        {"  ", " \t", 2, 0},
        {"", " ", 0, 0},
    };
    for (const Case& c : cases) {
        MultiByteText view = View(leads, c.text);
        EXPECT_EQ(view.LeadingSpan(c.set), c.leading) << c.text;
        EXPECT_EQ(view.EndBeforeTrailingSpan(c.set), c.endBeforeTrailing) << c.text;
    }
    // Read byte by byte, the same text loses its trail byte.
    EXPECT_EQ(View(LeadByteSet(), "a\x95\x5C").EndBeforeTrailingSpan("\\"), 2);
}

TEST(MultiByteText, CompareTakesDoubleByteCharactersAsOneValue) {
    const LeadByteSet leads = DoubleByteLeads();
    const LeadByteSet single;
    // 0x81 0x40 is one character, greater than the single byte 0xA1; byte by
    // byte it would sort first.
    EXPECT_GT(CompareMultiByte(View(leads, "\x81\x40"), View(leads, "\xA1"), false), 0);
    EXPECT_LT(CompareMultiByte(View(single, "\x81\x40"), View(single, "\xA1"), false), 0);
    EXPECT_EQ(CompareMultiByte(View(leads, "ab"), View(leads, "ab"), false), 0);
    EXPECT_LT(CompareMultiByte(View(leads, "ab"), View(leads, "abc"), false), 0);
    EXPECT_GT(CompareMultiByte(View(leads, "b"), View(leads, "abc"), false), 0);
    EXPECT_LT(CompareMultiByte(View(leads, "AB"), View(leads, "ab"), false), 0);
    EXPECT_EQ(CompareMultiByte(View(leads, "AB"), View(leads, "ab"), true), 0);
    EXPECT_LT(CompareMultiByte(View(leads, ""), View(leads, "a"), true), 0);
}

} // namespace
