/*
 * Checks how texts are cut into lists of strings, how indexed names are put together and how a
 * slot sequence shares string buffers. The splitting tests run a table of cases: each text goes
 * into a TDoubleList, which Items turns into plain strings to compare with the expected pieces.
 * Several tests reuse one list across calls, since a split replaces the earlier content, even when
 * the text is null. Blocks of exactly the text's size let a memory checker notice a read beyond
 * the end.
 */
#include "framework/strings/string_list.h"

#include "framework/strings/lstring.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

template <typename CharT> std::vector<std::string> Items(const TDoubleList& list) {
    std::vector<std::string> items;
    for (TListElement* at = list.Head(); at; at = at->Next())
        items.push_back(Show(*static_cast<LString<CharT>*>(at)));
    return items;
}

using Strings = std::vector<std::string>;

struct SplitCase {
    const WideChar* text;
    const WideChar* separators;
    bool trim;
    Strings items;
};

template <size_t N> void ExpectSplits(const SplitCase (&cases)[N]) {
    for (const SplitCase& c : cases) {
        TDoubleList list;
        SplitToList(list, c.text, c.separators, c.trim);
        EXPECT_EQ(Items<WideChar>(list), c.items) << Show(TString<WideChar>(c.text));
        // Items follows the links only, so the list's own count is checked separately.
        EXPECT_EQ(list.Count(), static_cast<int32_t>(c.items.size()));
    }
}

TEST(SplitToList, SeparatorSetsAndTrimming) {
    // Each character of the set separates by itself, so ";," cuts "a; b,c" twice. Empty pieces are
    // dropped, and trimming comes before that test: " | \t |x" gives three pieces untrimmed but
    // only "x" trimmed. A line end inside a piece stays.
    const SplitCase cases[] = {
        {KV_WIDE("\tx \t|y"), KV_WIDE("|"), true, {"x", "y"}},
        {KV_WIDE("\tx \t|y"), KV_WIDE("|"), false, {"\\u0009x \\u0009", "y"}},
        {KV_WIDE("a\nb|c"), KV_WIDE("|"), true, {"a\\u000Ab", "c"}},
        {KV_WIDE("||a||b|"), KV_WIDE("|"), false, {"a", "b"}},
        {KV_WIDE("a; b,c"), KV_WIDE(";,"), true, {"a", "b", "c"}},
        {KV_WIDE("wav|aif|"), KV_WIDE("|"), false, {"wav", "aif"}},
        {KV_WIDE(" | \t |x"), KV_WIDE("|"), true, {"x"}},
        {KV_WIDE(" | \t |x"), KV_WIDE("|"), false, {" ", " \\u0009 ", "x"}},
        {KV_WIDE("whole"), KV_WIDE("|"), true, {"whole"}},
        {KV_WIDE("|"), KV_WIDE("|"), true, {}},
        {KV_WIDE(""), KV_WIDE("|"), true, {}},
    };
    ExpectSplits(cases);
}

TEST(SplitToList, WithoutASeparatorSetTheWholeTextIsOnePieceReadToItsOneTerminator) {
    // Each text in a heap block of exactly its size: a read past the
    // terminator is the sanitizer's to see.
    const SplitCase cases[] = {
        {KV_WIDE("a|b"), nullptr, false, {"a|b"}},
        {KV_WIDE(" x "), nullptr, true, {"x"}},
        {KV_WIDE(""), nullptr, false, {}},
    };
    for (const SplitCase& c : cases) {
        // One more for the terminator, so the empty text gets a block of a single unit.
        const int32_t units = TextLength(c.text) + 1;
        std::vector<WideChar> exact(c.text, c.text + units);
        TDoubleList list;
        // The separators are null here, which differs from an empty set: that would read on past
        // the first terminator as an item list.
        SplitToList(list, exact.data(), c.separators, c.trim);
        EXPECT_EQ(Items<WideChar>(list), c.items) << Show(TString<WideChar>(c.text));
    }
}

// With the empty separator set, SplitToList reads an item list as
// SplitItemList does.
TEST(SplitItemList, ReadsZeroTerminatedItemsEndedByAnEmptyOne) {
    struct Case {
        std::vector<WideChar> items;
        bool trim;
        Strings pieces;
    };
    // Only an item without any characters ends the list. In the second case the blank item is
    // trimmed away and dropped, yet "b" after it is still read.
    const Case cases[] = {
        {{'a', 'b', 0, 'c', 'd', 0, 0}, false, {"ab", "cd"}},
        {{' ', 'a', 0, ' ', 0, 'b', 0, 0}, true, {"a", "b"}},
        {{' ', 'a', 0, ' ', 0, 'b', 0, 0}, false, {" a", " ", "b"}},
        {{0, 'x', 0, 0}, false, {}}, // the first item is the empty one that ends the list
        {{'a', '|', 'b', 0, 0}, false, {"a|b"}},
    };
    for (const Case& c : cases) {
        TDoubleList list;
        SplitItemList(list, c.items.data(), c.trim);
        EXPECT_EQ(Items<WideChar>(list), c.pieces);
        // The list still holds the pieces of the call above; equal results show they were
        // replaced, not added to.
        SplitToList(list, c.items.data(), KV_WIDE(""), c.trim);
        EXPECT_EQ(Items<WideChar>(list), c.pieces);
    }
    TDoubleList list;
    // Filled first, so that the count of 0 proves the null call emptied it.
    SplitItemList(list, cases[0].items.data(), false);
    SplitItemList(list, nullptr, false);
    EXPECT_EQ(list.Count(), 0);
}

// Texts of a known extent in blocks of exactly that size, without the
// terminators: nothing past the extent is read.
TEST(SplitToList, ATextOfKnownExtentEndsThere) {
    struct Case {
        std::vector<WideChar> text;
        const WideChar* separators;
        Strings pieces;
    };
    // With the empty set, the extent may end an item that has no terminator, as "cd" shows, while
    // an empty item still ends the list early. With "|" a zero ends the text before its extent:
    // "a", zero, "|", "b" gives just "a".
    const Case cases[] = {
        {{'a', 'b', 0, 'c', 'd'}, KV_WIDE(""), {"ab", "cd"}},
        {{'a', 'b', 0}, KV_WIDE(""), {"ab"}},
        {{'a', 0, 0, 'b'}, KV_WIDE(""), {"a"}},
        {{'a', '|', 'b'}, KV_WIDE("|"), {"a", "b"}},
        {{'a', 0, '|', 'b'}, KV_WIDE("|"), {"a"}},
        {{'x', ' '}, nullptr, {"x "}},
        {{'x'}, nullptr, {"x"}},
    };
    for (const Case& c : cases) {
        auto exact = std::make_unique<WideChar[]>(c.text.size());
        std::copy(c.text.begin(), c.text.end(), exact.get());
        TDoubleList list;
        SplitToList(list, exact.get(), static_cast<int32_t>(c.text.size()), c.separators, false);
        EXPECT_EQ(Items<WideChar>(list), c.pieces);
        // An extent of 0 yields no piece whatever the separators, and it clears the pieces of the
        // call before.
        SplitToList(list, exact.get(), 0, c.separators, false);
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(SplitToList, TheTargetIsEmptiedFirst) {
    TDoubleList list;
    SplitToList(list, KV_WIDE("a|b"), KV_WIDE("|"), false);
    ASSERT_EQ(list.Count(), 2);
    SplitToList(list, nullptr, KV_WIDE("|"), false);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Head(), nullptr);
    // An emptied list can be filled again.
    SplitToList(list, KV_WIDE("c"), KV_WIDE("|"), false);
    EXPECT_EQ(Items<WideChar>(list), Strings{"c"});
}

TEST(SplitPath, SlashesSeparateAndNeverMakeEmptyItems) {
    struct Case {
        const char* text;
        Strings items;
    };
    // Blanks around a piece are trimmed without asking for it, and a backslash is an ordinary
    // character.
    const Case cases[] = {
        {"/a//b/", {"a", "b"}},
        {"root/node/leaf", {"root", "node", "leaf"}},
        {" a / b ", {"a", "b"}},
        {"///", {}},
        {"", {}},
        {"single", {"single"}},
        {"a\\b/c", {"a\\b", "c"}},
    };
    for (const Case& c : cases) {
        TDoubleList list;
        SplitPath(list, c.text);
        EXPECT_EQ(Items<char>(list), c.items) << c.text;
    }
    TDoubleList list;
    SplitPath(list, "x/y");
    SplitPath(list, nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST(MakeIndexedName, KeyBeforeTheColonAndTheIndex) {
    struct Case {
        const char* key;
        int32_t index;
        const char* name;
    };
    // The key counts up to its first colon, and null counts as empty. Index 0 adds nothing; any
    // other adds a dash and the number, so -2 gives "item--2" with the sign as second dash, and
    // INT32_MIN keeps all its digits.
    const Case cases[] = {
        {"item:x", 0, "item"}, {"item:x", 3, "item-3"}, {"item", -2, "item--2"},
        {"item", 0, "item"},   {"a:b:c", 12, "a-12"},   {":x", 1, "-1"},
        {"", 0, ""},           {nullptr, 5, "-5"},      {"k", INT32_MIN, "k--2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(MakeIndexedName(c.key, c.index)), c.name)
            << (c.key ? c.key : "(null)") << " " << c.index;
}

TEST(AppendString, TheSlotSharesTheBuffer) {
    TSlotSequence list(2, 2);
    TString<char> text("shared");
    for (int i = 0; i < 5; ++i)
        AppendString(list, text);
    EXPECT_EQ(list.Count(), 5);
    // Five slots and `text` itself hold the one buffer.
    EXPECT_EQ(text.RefCount(), 6);
    EXPECT_TRUE(StringAt<char>(list, 4).SharesBufferWith(text));
    // Gives back the five references of the slots, which leaves the one of `text`.
    ReleaseStrings<char>(list);
    EXPECT_EQ(text.RefCount(), 1);
}

} // namespace
