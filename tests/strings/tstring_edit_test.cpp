/*
 * Tests the editing and searching operations of TString. The strings share a counted buffer, so an
 * edit must first give its string a buffer of its own, and an edit that changes nothing should
 * leave the sharing alone. Many tests therefore keep a second string on the same buffer and check
 * either that its text is untouched or that the buffer is still shared. Positions and counts
 * outside the text are valid input with defined results.
 */
#include "framework/strings/tstring.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Narrow = TString<char>;
using Wide = TString<WideChar>;

TEST(TStringInsert, PositionsAtOrBeyondTheEndAppend) {
    struct Case {
        int32_t position;
        const char* expected;
    };
    // Position 4 is the length and already means the end; anything beyond it, and -1 as well,
    // appends too.
    const Case cases[] = {{0, "\"path"},          {4, "path\""},  {5, "path\""},
                          {kStringEnd, "path\""}, {-1, "path\""}, {2, "pa\"th"}};
    for (const Case& c : cases) {
        Narrow text("path");
        text.InsertChar(c.position, '"');
        EXPECT_EQ(Show(text), c.expected) << "position " << c.position;
    }
    // The launcher quotes its own path this way.
    Narrow quoted("C:\\Korvane.exe");
    quoted.InsertChar(0, '"');
    quoted.InsertChar(kStringEnd, '"');
    EXPECT_EQ(Show(quoted), "\"C:\\Korvane.exe\"");
}

TEST(TStringInsert, TextIntoASharedStringCopiesFirst) {
    Narrow original("ac");
    Narrow copy(original);
    // Only the string being edited changes; the original keeps the old buffer and text.
    copy.InsertText(1, "b");
    EXPECT_EQ(Show(copy), "abc");
    EXPECT_EQ(Show(original), "ac");
    // Null and empty text are both accepted and insert nothing.
    copy.InsertText(0, nullptr);
    copy.InsertText(0, "");
    EXPECT_EQ(Show(copy), "abc");
}

TEST(TStringInsert, TextFromItsOwnBuffer) {
    struct Case {
        const char* text;
        int32_t position;
        int32_t from; // source offset in the string's own text
        int32_t count;
        const char* expected;
    };
    // The source moves, or its buffer is replaced, while it is still needed. In the third case bcd
    // lies across position 2, so making room shifts part of it: ab, then bcd, then cdef gives
    // abbcdcdef.
    const Case cases[] = {
        {"abcdefg", 0, 0, 7, "abcdefgabcdefg"}, // the buffer is full: it grows
        {"abc", 0, 0, 3, "abcabc"},             // room in the buffer: the text moves
        {"abcdef", 2, 1, 3, "abbcdcdef"},
        {"abcdef", kStringEnd, 4, 2, "abcdefef"},
    };
    for (const Case& c : cases) {
        Narrow text(c.text);
        // The pointer is taken before the call and refers to the old buffer, so the insertion must
        // cope when it grows or shifts that text.
        text.InsertChars(c.position, text.Text() + c.from, c.count);
        EXPECT_EQ(Show(text), c.expected) << c.text;
        Wide wide(c.text);
        wide.InsertChars(c.position, wide.Text() + c.from, c.count);
        EXPECT_EQ(Show(wide), c.expected) << c.text;
    }
    Narrow own("own text");
    own.InsertText(0, own.Text());
    EXPECT_EQ(Show(own), "own textown text");
}

TEST(TStringInsertString, TakesTheSmallerOfCountAndLength) {
    struct Case {
        int32_t position;
        int32_t count;
        const char* expected;
    };
    // kStringEnd as a count means the whole of the other string, while 2 takes just XY.
    const Case cases[] = {{kStringEnd, 2, "abXY"},
                          {kStringEnd, kStringEnd, "abXYZ"},
                          {0, 1, "Xab"},
                          {1, -1, "aXYZb"}, // -1 is a huge count
                          {1, 0, "ab"}};
    const Narrow other("XYZ");
    for (const Case& c : cases) {
        Narrow text("ab");
        text.InsertString(c.position, other, c.count);
        EXPECT_EQ(Show(text), c.expected) << c.position << " " << c.count;
    }
}

TEST(TStringInsertString, IntoItselfDoubles) {
    Narrow text("ab");
    text.InsertString(kStringEnd, text, kStringEnd);
    EXPECT_EQ(Show(text), "abab");
    // Long enough that the insertion has to grow the buffer.
    Narrow longer("0123456789");
    // The result is 01234, then all ten digits, then 56789. The source must be read as it was
    // before the gap was opened.
    longer.InsertString(5, longer, kStringEnd);
    EXPECT_EQ(Show(longer), "01234012345678956789");

    Narrow empty;
    Narrow sharer(empty);
    // Nothing is inserted, so the empty string must not be given a buffer of its own.
    empty.InsertString(0, Narrow(), kStringEnd);
    EXPECT_TRUE(empty.SharesBufferWith(sharer));
}

TEST(TStringErase, RemovesUpToTheEnd) {
    struct Case {
        const WideChar* text;
        int32_t position;
        int32_t count;
        const char* expected;
    };
    // A count past the end is cut to what is there. Negative counts and positions erase nothing,
    // unlike InsertString, where a count of -1 takes everything.
    const Case cases[] = {
        {KV_WIDE("abc"), 1, kStringEnd, "a"}, {KV_WIDE("abc"), 3, 1, "abc"},
        {KV_WIDE("abc"), 0, 0, "abc"},        {KV_WIDE("abc"), 0, -4, "abc"},
        {KV_WIDE("abc"), -1, 1, "abc"},       {KV_WIDE("abcd"), 1, 2, "ad"},
        {KV_WIDE("abc"), 0, 3, ""},           {KV_WIDE(""), 0, 1, ""},
    };
    for (const Case& c : cases) {
        Wide text(c.text);
        text.Erase(c.position, c.count);
        EXPECT_EQ(Show(text), c.expected) << Show(Wide(c.text)) << " " << c.position;
        // The terminator has to move with the shortened text.
        EXPECT_EQ(text.Text()[text.Length()], 0);
    }
}

TEST(TStringErase, NothingToEraseKeepsTheBufferShared) {
    Wide text(KV_WIDE("abc"));
    Wide sharer(text);
    text.Erase(3, 1);
    // Truncating to the present length or a greater one is no change; it neither grows the text
    // nor copies the buffer.
    text.Truncate(3);
    text.Truncate(4);
    EXPECT_TRUE(text.SharesBufferWith(sharer));
    // A real cut separates the two strings, so the sharer keeps its text.
    text.Truncate(0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(Show(sharer), "abc");
}

TEST(TStringSubstring, CutsOrGivesAnEmptyStringOfItsOwn) {
    const Wide text(KV_WIDE("abc"));
    struct Case {
        int32_t position;
        int32_t count;
        const char* expected;
    };
    // A count beyond the end is clipped: from position 2 a count of 9 gives c. A position at or
    // past the end, or a negative one, gives an empty string.
    const Case cases[] = {{5, 2, ""}, {3, 1, ""}, {1, kStringEnd, "bc"}, {0, 2, "ab"}, {2, 9, "c"},
                          {1, 0, ""}, {-1, 2, ""}};
    const Wide shared;
    for (const Case& c : cases) {
        Wide cut = text.Substring(c.position, c.count);
        EXPECT_EQ(Show(cut), c.expected) << c.position << " " << c.count;
        // Even an empty result has its own buffer with a count of 1, not the one a
        // default-constructed string uses.
        EXPECT_FALSE(cut.SharesBufferWith(shared));
        EXPECT_EQ(cut.RefCount(), 1);
    }
    // The argument is a start position, not a length: Tail(1) drops one character and Tail(0)
    // drops none.
    EXPECT_EQ(Show(text.Tail(1)), "bc");
    EXPECT_EQ(Show(text.Tail(3)), "");
    EXPECT_EQ(Show(text.Tail(0)), "abc");
}

TEST(TStringFind, WithAndWithoutCase) {
    struct Case {
        const WideChar* text;
        const WideChar* needle;
        bool caseSensitive;
        int32_t expected;
    };
    // An empty needle is found at 0. In aaab the try at 0 fails on the third character, and the
    // search must go on from 1, where AAB matches. A needle longer than the rest of the text must
    // not be read past the end.
    const Case cases[] = {
        {KV_WIDE("a.txt"), KV_WIDE("TXT"), false, 2}, {KV_WIDE("a.txt"), KV_WIDE("TXT"), true, -1},
        {KV_WIDE("a.txt"), KV_WIDE("txt"), true, 2},  {KV_WIDE("abc"), KV_WIDE(""), false, 0},
        {KV_WIDE("abc"), KV_WIDE(""), true, 0},       {KV_WIDE(""), KV_WIDE("a"), false, -1},
        {KV_WIDE(""), KV_WIDE("a"), true, -1},        {KV_WIDE("aaab"), KV_WIDE("AAB"), false, 1},
        {KV_WIDE("abab"), KV_WIDE("bab"), true, 1},   {KV_WIDE("ab"), KV_WIDE("abc"), false, -1},
        {KV_WIDE("ab"), KV_WIDE("abc"), true, -1},    {KV_WIDE("xWaVy"), KV_WIDE("wav"), false, 1},
        {KV_WIDE("wa"), KV_WIDE("WAV"), false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wide(c.text).Find(c.needle, c.caseSensitive), c.expected)
            << Show(Wide(c.text)) << " / " << Show(Wide(c.needle)) << " " << c.caseSensitive;
}

TEST(TStringFind, LastDotLastOfAndLastChar) {
    const WideChar slashes[] = KV_WIDE("\\/");
    // The argument is a set: the backslash at 3 wins over the slash at 1.
    EXPECT_EQ(Wide(KV_WIDE("a/b\\c")).FindLastOf(slashes), 3);
    EXPECT_EQ(Wide(KV_WIDE("abc")).FindLastOf(slashes), -1);
    EXPECT_EQ(Wide().FindLastOf(slashes), -1);
    EXPECT_EQ(Wide(KV_WIDE("a.b.c")).FindLastDot(), 3);
    EXPECT_EQ(Wide(KV_WIDE("abc")).FindLastDot(), -1);
    EXPECT_EQ(Wide(KV_WIDE(".")).FindLastDot(), 0);
    EXPECT_EQ(Wide(KV_WIDE("ab")).LastChar(), KV_WIDE('b'));
    // An empty string has no last character and answers 0.
    EXPECT_EQ(Wide().LastChar(), 0);
}

TEST(TStringEnsureEndsWith, AppendsTheFirstCharacterOfTheSet) {
    const WideChar slashes[] = KV_WIDE("\\/");
    struct Case {
        const WideChar* text;
        const char* expected;
    };
    // Any member of the set is accepted as the ending, so dir/ stays as it is; only the first
    // member, the backslash, is ever appended. Empty text gets it too.
    const Case cases[] = {{KV_WIDE("dir/"), "dir/"},
                          {KV_WIDE("dir\\"), "dir\\"},
                          {KV_WIDE("dir"), "dir\\"},
                          {KV_WIDE(""), "\\"}};
    for (const Case& c : cases) {
        Wide text(c.text);
        text.EnsureEndsWith(slashes);
        EXPECT_EQ(Show(text), c.expected);
    }
    Wide text(KV_WIDE("dir"));
    Wide sharer(text);
    // With no set there is nothing to append, so the text is not changed or copied.
    text.EnsureEndsWith(nullptr);
    text.EnsureEndsWith(KV_WIDE(""));
    EXPECT_TRUE(text.SharesBufferWith(sharer));
}

TEST(TStringTrim, WideTextAndSetsThatMatter) {
    const WideChar blanks[] = KV_WIDE(" \t");
    struct Case {
        const WideChar* text;
        uint32_t flags;
        const char* expected;
    };
    // Flags 5 trim both ends, kTrimEnd only the end, and 1 | 2 only the front. Trimming stops at
    // the first character outside the set: in " a\n " the last blank goes, but the line break is
    // not in the set and stays.
    const Case cases[] = {{KV_WIDE(" \t "), 5, ""},          {KV_WIDE("a  "), kTrimEnd, "a"},
                          {KV_WIDE(" a\n "), 5, "a\\u000A"}, {KV_WIDE("  a"), kTrimEnd, "  a"},
                          {KV_WIDE(" a "), 1 | 2, "a "},     {KV_WIDE(""), 5, ""}};
    for (const Case& c : cases) {
        Wide text(c.text);
        text.Trim(blanks, c.flags);
        EXPECT_EQ(Show(text), c.expected) << Show(Wide(c.text)) << " " << c.flags;
    }
    Wide untouched(KV_WIDE("a"));
    Wide sharer(untouched);
    untouched.Trim(blanks, 5);
    // A null set trims nothing, and with nothing removed the buffer stays shared.
    untouched.Trim(nullptr, 5);
    EXPECT_TRUE(untouched.SharesBufferWith(sharer));
}

TEST(CopyTextEnd, ChainsCopies) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    char* end = CopyTextEnd(buffer, "ab");
    // The result points at the terminator, so the next copy overwrites it and joins on without
    // searching for the end.
    EXPECT_EQ(end, buffer + 2);
    end = CopyTextEnd(end, "");
    end = CopyTextEnd(end, "cde");
    EXPECT_EQ(end, buffer + 5);
    EXPECT_STREQ(buffer, "abcde");
    // The terminator is at index 5; the filler after it shows that nothing more was written.
    EXPECT_EQ(buffer[6], 'x');
}

} // namespace
