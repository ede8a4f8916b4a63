/*
 * Pins down how a command line is cut into arguments, how a value is written back as one argument,
 * and how pieces of the line are exchanged in place. Splitting yields values without their quoting
 * together with half-open spans that still include it, and replacement takes spans of the same
 * kind. Quoting is checked against splitting, so the two must agree on quotes and backslashes.
 */
#include "launcher/command_line_arguments.h"

#include <gtest/gtest.h>

namespace {

using Pieces = std::vector<std::string>;

Pieces ValuesOf(const char* text) {
    Pieces values;
    for (const auto& argument : SplitCommandLine(text))
        values.push_back(argument.value);
    return values;
}

// Backslashes count only before a quote: each pair gives one, and an odd one left over makes the
// quote literal. So two before a quote give one backslash and open or close quoting, while three
// give a backslash and a quote character.
TEST(SplitCommandLine, FollowsTheRunTimesQuotingRules) {
    const struct {
        const char* text;
        Pieces values;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a b", {"a", "b"}},
        {"a\tb  \t c", {"a", "b", "c"}},
        {"\"C:\\My Files\\take 1.wav\" x", {"C:\\My Files\\take 1.wav", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"\"\" x \"\"", {"", "x", ""}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"a\\b\\\\c", {"a\\b\\\\c"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"C:\\folder\\\\\" next", {"C:\\folder\\", "next"}},
        {"\"open", {"open"}},
        {"x.wav|_MI_ |y", {"x.wav|_MI_", "|y"}},
        {"ke\xC4ys", {"ke\xC4ys"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValuesOf(c.text), c.values) << c.text;
    // The cast chooses the narrow form, as a bare nullptr names no character type.
    EXPECT_TRUE(SplitCommandLine(static_cast<const char*>(nullptr)).empty());
}

TEST(SplitCommandLine, ArgumentsKnowWhereTheyStandQuotesIncluded) {
    const char text[] = " \"a b\"\tc\\\"d  \"\" ";
    const auto arguments = SplitCommandLine(text);
    ASSERT_EQ(arguments.size(), 3u);
    // Each end is one past the last character: the first argument takes indexes 1 to 5, and the
    // tab stands at 6.
    const int32_t spans[3][2] = {{1, 6}, {7, 11}, {13, 15}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(arguments[i].start, spans[i][0]) << i;
        EXPECT_EQ(arguments[i].end, spans[i][1]) << i;
    }
}

TEST(SplitCommandLine, WideTextSplitsAlike) {
    const auto arguments = SplitCommandLine(KV_WIDE("\"\u65E5 \u672C.wav\" \u0416"));
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0].value, std::basic_string<WideChar>(KV_WIDE("\u65E5 \u672C.wav")));
    // Positions count wide units, not UTF-8 bytes: nine units of quoted text and a space come
    // before it.
    EXPECT_EQ(arguments[1].start, 10);
    EXPECT_EQ(arguments[1].value, std::basic_string<WideChar>(KV_WIDE("\u0416")));
}

// An empty value needs quotes or it would vanish from the line. A final backslash is doubled only
// inside quotes, where it would otherwise make the closing quote literal.
TEST(QuotedArgument, QuotesWhatWouldSplitAndGuardsTheClosingQuote) {
    const struct {
        const char* value;
        bool quoted;
        const char* written;
    } cases[] = {
        {"C:\\TAKE~1.WAV", false, "C:\\TAKE~1.WAV"},
        {"C:\\TAKE~1.WAV", true, "\"C:\\TAKE~1.WAV\""},
        {"C:\\My Files\\A~1.WAV", false, "\"C:\\My Files\\A~1.WAV\""},
        {"a\tb", false, "\"a\tb\""},
        {"", false, "\"\""},
        {"C:\\FOLDER~1\\", true, "\"C:\\FOLDER~1\\\\\""},
        {"C:\\FOLDER~1\\", false, "C:\\FOLDER~1\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuotedArgument(c.value, c.quoted), c.written) << c.value;
        // What is written reads back as the value.
        const auto back = SplitCommandLine(QuotedArgument(c.value, c.quoted).c_str());
        ASSERT_EQ(back.size(), 1u) << c.value;
        EXPECT_EQ(back[0].value, c.value);
    }
}

TEST(ReplaceSpans, KeepsEveryByteOutsideTheReplacedSpans) {
    const std::string text = "\"Z:\\m\\????.wav\" \xC4rger.wav|x \"?\"";
    EXPECT_EQ(ReplaceSpans(text, {}), text);
    // Both spans refer to the original text: the first replacement is two bytes longer, yet the
    // second span still starts at 28.
    EXPECT_EQ(ReplaceSpans(text, {{0, 15, "\"Z:\\m\\____~1.WAV\""}, {28, 31, "D~1"}}),
              "\"Z:\\m\\____~1.WAV\" \xC4rger.wav|x D~1");
}

} // namespace
