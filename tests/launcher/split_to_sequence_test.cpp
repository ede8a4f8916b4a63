/*
 * Checks how a text is cut at bars into a sequence of strings, with pieces trimmed and empty ones
 * dropped. The slots hold counted string references, so tests that leave pieces behind end with
 * ReleaseStrings.
 */
#include "framework/strings/string_list.h"
#include "launcher/split_to_sequence.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Pieces(const TSlotSequence& sequence) {
    std::vector<std::string> pieces;
    for (int32_t i = 0; i < sequence.Count(); ++i)
        pieces.push_back(Show(StringAt<WideChar>(sequence, i)));
    return pieces;
}

// Spaces and tabs are trimmed but a carriage return is not, so it stays as a piece. Quotes do not
// protect a bar: "a|b" gives two pieces.
TEST(SplitToSequence, CutsAtBarsAndTrimsBlanks) {
    struct Case {
        const WideChar* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {KV_WIDE("a|b"), {"a", "b"}},
        {KV_WIDE(" a | | b "), {"a", "b"}},
        {KV_WIDE("|"), {}},
        {KV_WIDE("  |  "), {}},
        {KV_WIDE("|||"), {}},
        {KV_WIDE("\tx \t|y"), {"x", "y"}},
        {KV_WIDE("a b|c"), {"a b", "c"}},
        {KV_WIDE("\"a|b\""), {"\"a", "b\""}},
        {KV_WIDE("p\nq|\r"), {"p\\u000Aq", "\\u000D"}},
        {KV_WIDE("file.wav|_MI_"), {"file.wav", "_MI_"}},
        {KV_WIDE("last|"), {"last"}},
        {KV_WIDE(""), {}},
    };
    // One sequence serves the whole table, so pieces left from the case before would show up in
    // the next.
    TSlotSequence sequence(20, 20);
    for (const Case& c : cases) {
        SplitToSequence(sequence, c.text);
        EXPECT_EQ(Pieces(sequence), c.pieces)
            << Show(c.text, static_cast<int32_t>(std::char_traits<WideChar>::length(c.text)));
    }
    ReleaseStrings<WideChar>(sequence);
}

TEST(SplitToSequence, EmptiesTheTargetFirstAndReleasesItsStrings) {
    TSlotSequence sequence(20, 20);
    TString<WideChar> held(KV_WIDE("held"));
    AppendString(sequence, held);
    EXPECT_EQ(held.RefCount(), 2);
    // Null text still empties the sequence: its reference to held goes, taking the count from 2 to
    // 1, and so does its storage.
    SplitToSequence(sequence, nullptr);
    EXPECT_EQ(sequence.Count(), 0);
    EXPECT_EQ(sequence.Items(), nullptr);
    EXPECT_EQ(held.RefCount(), 1);
}

TEST(SplitToSequence, PiecesGrowTheSequenceByItsStep) {
    std::basic_string<WideChar> text;
    for (int i = 0; i < 45; ++i)
        text += KV_WIDE("x|");
    TSlotSequence sequence(20, 20);
    SplitToSequence(sequence, text.c_str());
    EXPECT_EQ(sequence.Count(), 45);
    // Steps of 20 pass 20 and 40 and stop at 60, the first capacity that holds 45.
    EXPECT_EQ(sequence.Capacity(), 60);
    ReleaseStrings<WideChar>(sequence);
}

} // namespace
