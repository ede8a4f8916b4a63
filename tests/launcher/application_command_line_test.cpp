#include "launcher/application_command_line.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The name ends at the first blank outside quotes, and a quote right after a closing one opens
// quoting again, so "C:\a b\K.exe""still name" x leaves x. If a quote is never closed, everything
// is name and the text is empty. Blanks after the text are kept.
TEST(ArgumentTextOf, SkipsTheProgramNameAndBlanksReadingUnitsUnsigned) {
    const struct {
        const char* commandLine;
        const char* text;
    } cases[] = {
        {"\"C:\\Apps\\Korvane.exe\" a.wav b.wav", "a.wav b.wav"},
        {"Korvane.exe a.wav", "a.wav"},
        {"\"C:\\My Apps\\Korvane.exe\"", ""},
        {"Korvane.exe", ""},
        {"", ""},
        {"Korvane.exe \t  x  ", "x  "},
        {"\"C:\\a b\\K.exe\"\"still name\" x", "x"},
        {"\"K.exe\"x y", "y"},
        {"\"C:\\unclosed quote x", ""},
        {"K.exe \"C:\\take 1.wav\"|_MI_", "\"C:\\take 1.wav\"|_MI_"},
        // Leading units of 0x80 and above belong to the text, in the text
        // and in an unquoted program name alike.
        {"K.exe \xC4rger.wav", "\xC4rger.wav"},
        {"K.exe \xE2\x82\xAC.wav", "\xE2\x82\xAC.wav"},
        {"K\xE9.exe x", "x"},
        {"K.exe \n\r x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ArgumentTextOf(c.commandLine), c.text) << c.commandLine;
    // The type has to be named, as nullptr gives nothing to deduce it from.
    EXPECT_STREQ(ArgumentTextOf<char>(nullptr), "");
}

TEST(ArgumentTextOf, WideTextFollowsTheSameRule) {
    const struct {
        const WideChar* commandLine;
        const WideChar* text;
    } cases[] = {
        {KV_WIDE("\"C:\\Apps\\Korvane.exe\" a.wav b.wav"), KV_WIDE("a.wav b.wav")},
        {KV_WIDE("K.exe \u00C4rger.wav"), KV_WIDE("\u00C4rger.wav")},
        {KV_WIDE("\"C:\\\u65E5\u672C\\K.exe\" \u30D5\u30A1\u30A4\u30EB.wav"),
         KV_WIDE("\u30D5\u30A1\u30A4\u30EB.wav")},
        {KV_WIDE("K.exe"), KV_WIDE("")},
    };
    for (const auto& c : cases) {
        const WideChar* text = ArgumentTextOf(c.commandLine);
        EXPECT_EQ(std::basic_string<WideChar>(text), std::basic_string<WideChar>(c.text))
            << Show(text, TextLength(text));
    }
    EXPECT_EQ(*ArgumentTextOf<WideChar>(nullptr), 0);
}

// An empty or null text drops the separating space as well, while blanks of the text itself stay,
// so " x " ends up two blanks after the quote.
TEST(ApplicationCommandLine, QuotedLauncherPathThenOneSpaceAndTheText) {
    const struct {
        const WideChar* launcherPath;
        const WideChar* text;
        const char* commandLine;
    } cases[] = {
        {KV_WIDE("C:\\Apps\\Korvane.exe"), KV_WIDE("a.wav b.wav"),
         "\"C:\\Apps\\Korvane.exe\" a.wav b.wav"},
        {KV_WIDE("C:\\Apps\\Korvane.exe"), KV_WIDE(""), "\"C:\\Apps\\Korvane.exe\""},
        {KV_WIDE("C:\\Apps\\Korvane.exe"), nullptr, "\"C:\\Apps\\Korvane.exe\""},
        {KV_WIDE("C:\\My Apps\\K.exe"), KV_WIDE(" x "), "\"C:\\My Apps\\K.exe\"  x "},
        {KV_WIDE("C:\\\u00C4\\K.exe"), KV_WIDE("\"q.wav\"|_MI_"),
         "\"C:\\\\u00C4\\K.exe\" \"q.wav\"|_MI_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(ApplicationCommandLine(TString<WideChar>(c.launcherPath), c.text)),
                  c.commandLine);
}

TEST(ApplicationCommandLine, LeavesTheLauncherPathAlone) {
    // Strings can share a buffer, so a quote added in place would show up in the caller's path.
    TString<WideChar> path(KV_WIDE("C:\\Apps\\Korvane.exe"));
    ApplicationCommandLine(path, KV_WIDE("x"));
    EXPECT_EQ(Show(path), "C:\\Apps\\Korvane.exe");
}

} // namespace
