#include "framework/patterns/narrow_pattern.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The first match as (start, length), or (-1, 0) when nothing matches.
struct Found {
    int32_t start;
    int32_t length;
    bool operator==(const Found& other) const {
        return start == other.start && length == other.length;
    }
};

Found FindIn(const char* pattern, const char* text) {
    NarrowMatchState state;
    state.textStart = text;
    state.textEnd = text + std::strlen(text);
    for (const char* start = text; start <= state.textEnd; ++start) {
        state.captureCount = 0;
        if (const char* end = MatchAt(state, start, pattern))
            return {static_cast<int32_t>(start - text), static_cast<int32_t>(end - start)};
    }
    return {-1, 0};
}

std::string First(const char* pattern, const char* text) {
    TString<char> out("stale");
    FindFirst(pattern, text, out);
    return Show(out);
}

struct FindCase {
    const char* pattern;
    const char* text;
    Found found;
};

void ExpectFinds(std::initializer_list<FindCase> cases) {
    for (const FindCase& c : cases) {
        Found found = FindIn(c.pattern, c.text);
        EXPECT_TRUE(found == c.found)
            << c.pattern << " on " << c.text << ": got " << found.start << "," << found.length;
    }
}

constexpr const char* kCdata = "<!/[CDATA/[{[^/]]*}/]/]>";

TEST(NarrowPattern, MatchesTheDocumentedCases) {
    ExpectFinds({{"a*", "bbb", {0, 0}},
                 {"a-b", "aab", {0, 3}},
                 {"a*b", "aab", {0, 3}},
                 {"(a+)/1", "aaaa", {0, 4}},
                 {"/bxy", "xxyy", {0, 4}},
                 {"/bxy", "xyxy", {0, 2}},
                 {"/f[/w]/w+", "  ab cd", {2, 2}},
                 {"$", "abc", {3, 0}},
                 {"a$", "aba", {2, 1}},
                 {"a$", "ab", {-1, 0}},
                 {"[a-c]", "db", {1, 1}},
                 {"[^a-c]", "bd", {1, 1}},
                 {"[/d]", "x7", {1, 1}}});
    EXPECT_EQ(First(kCdata, "<x><![CDATA[{abc}]]></x>"), "<![CDATA[{abc}]]>");
    EXPECT_EQ(First(kCdata, "<![CDATA[abc]]>"), "");
    EXPECT_EQ(First(kCdata, "<![CDATA[{a]b}]]><![CDATA[{ok}]]>"), "<![CDATA[{ok}]]>");
    EXPECT_EQ(First("a*", "bbb"), ""); // an empty match cannot be told from none
}

TEST(NarrowPattern, FrontierMarksEveryWordStart) {
    std::string starts;
    const char* text = "ab cd_e";
    NarrowMatchState state{text, text + std::strlen(text), 0, {}};
    for (const char* p = text; p <= state.textEnd; ++p)
        if (MatchAt(state, p, "/f[/w]"))
            starts += std::to_string(p - text);
    EXPECT_EQ(starts, "036"); // "_" is not a letter or digit
}

TEST(NarrowPattern, AppliesQuantifiersOnlyToSingleCharacterElements) {
    ExpectFinds({{"a?b", "b", {0, 1}},
                 {"a?a", "a", {0, 1}},
                 {"ba-", "baa", {0, 1}},
                 {"[ab]+", "xabba", {1, 4}},
                 {"/d+", "ab123", {2, 3}},
                 {"/D+", "12ab3", {2, 2}},
                 {"/l/L", "a1", {0, 2}},
                 {"/s/S", " x", {0, 2}},
                 {"/s", "\n", {-1, 0}}, // blanks are space and tab only
                 {"/W+", "a--b", {1, 2}},
                 {"./*", "a*", {0, 2}},
                 {"/.", "a.", {1, 1}},
                 {"//", "a/", {1, 1}},
                 {"/0", "x0", {1, 1}},
                 {"/bab*", "ab*", {0, 3}},       // "*" after /b x y is a character
                 {"(a)*", "a*", {0, 2}},         // so it is after ")"
                 {"(a)/1*", "aa*", {0, 3}},      // and after a back-reference
                 {"{a|b}~^", "{a|b}~^", {0, 7}}, // braces, bar, tilde and caret are plain
                 {"a$b", "a$b", {0, 3}},         // "$" before the end is plain
                 {"[]]", "a]", {1, 1}},
                 {"[^]]", "]a", {1, 1}},
                 {"[a-]", "-", {0, 1}},
                 {"[/]]", "]", {0, 1}}});
}

TEST(NarrowPattern, CapturesAndBackReferences) {
    ExpectFinds({{"(a*)b/1", "aabaa", {0, 5}},
                 {"(a*)b/1", "aaba", {1, 3}},
                 {"((a)b)/2/1", "abaab", {0, 5}},
                 {"(a)(b)/2/1", "abba", {0, 4}},
                 // A reference to a capture that is still open uses capture 0.
                 {"(x(a)/2", "xaa", {0, 3}},
                 {"(x)(/2)", "xxx", {0, 2}},
                 // A reference beyond the captures made uses capture 0.
                 {"(a)/5", "aa", {0, 2}}});
    NarrowMatchState state;
    const char* text = "key=value";
    state.textStart = text;
    state.textEnd = text + std::strlen(text);
    state.captureCount = 0;
    ASSERT_NE(MatchAt(state, text, "(/w+)=(/w*)"), nullptr);
    ASSERT_EQ(state.captureCount, 2);
    EXPECT_EQ(std::string(state.captures[0].start, state.captures[0].length), "key");
    EXPECT_EQ(std::string(state.captures[1].start, state.captures[1].length), "value");
}

// Malformed patterns match nothing. Each pattern and text lives in a block of
// exactly its size, so that the address sanitizer sees a read past either.
std::unique_ptr<char[]> Exact(const std::string& text) {
    std::unique_ptr<char[]> block(new char[text.size() + 1]);
    std::memcpy(block.get(), text.c_str(), text.size() + 1);
    return block;
}

TEST(NarrowPattern, RefusesMalformedPatternsWithoutReadingPastThem) {
    const std::string tooMany = std::string(33, '(') + "a";
    const char* malformed[] = {"a/",   "/",  "/b", "/bx", "a/f",   "/fa",
                               "/f[a", "[a", "[",  "[^",  "[]",    "[a/",
                               "[/",   "a)", ")",  "a*/", "(a)/f", tooMany.c_str()};
    const std::string longText(40, 'a');
    for (const char* pattern : malformed) {
        auto exactPattern = Exact(pattern);
        for (const char* text : {"", "a", "aaa", "xa)", "[a", longText.c_str()}) {
            auto exactText = Exact(text);
            EXPECT_EQ(FindIn(exactPattern.get(), exactText.get()).start, -1)
                << pattern << " on " << text;
        }
    }
    // 32 captures are fine.
    std::string most = "";
    for (int i = 0; i < 32; ++i)
        most += "(a)";
    auto exactMost = Exact(most);
    EXPECT_EQ(FindIn(exactMost.get(), std::string(32, 'a').c_str()).length, 32);
    // With a capture made, ")" closes capture 0 again.
    ExpectFinds({{"(a)b)", "ab", {0, 2}}});
}

TEST(NarrowPattern, HandlesBytesAboveTheAsciiRange) {
    ExpectFinds({{"[\x80-\xff]+", "a\xe9\xff", {1, 2}}, {"\xe9.", "\xe9\xe9", {0, 2}}});
    TString<char> out;
    FindFirst(nullptr, "a", out);
    EXPECT_TRUE(out.IsEmpty());
}

} // namespace

namespace {

std::string Repeated(const char* piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(NarrowPattern, PatternsNestingTooDeeplyAreRefusedAsAWhole) {
    const std::string within = std::string(kNarrowMaxDepth - 1, 'a') + "b";
    const std::string beyond = std::string(kNarrowMaxDepth + 1, 'a') + "b";
    const char* kWithinTheLimit = within.c_str();
    const char* kBeyondTheLimit = beyond.c_str();
    struct Case {
        std::string pattern;
        const char* text;
        const char* first; // what FindFirst gives
        bool refused;
    };
    const Case cases[] = {
        {Repeated("a*", 18000), "b", "", true},
        {Repeated("a*", 100000), "b", "", true},
        {Repeated("a?", kNarrowMaxDepth - 1) + "b", kWithinTheLimit, kWithinTheLimit, false},
        // Each "a?" that takes its character goes one level deeper: beyond the
        // limit the pattern is refused, though it would match.
        {Repeated("a?", kNarrowMaxDepth + 1) + "b", kBeyondTheLimit, "", true},
        {Repeated("(", 20) + "x" + Repeated(")", 20), "ax", "x", false},
        {Repeated("x-", 300), "xxx", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 12) + "... of " + std::to_string(c.pattern.size()));
        EXPECT_EQ(First(c.pattern.c_str(), c.text), c.first);
        NarrowMatchState state;
        state.textStart = c.text;
        state.textEnd = c.text + std::strlen(c.text);
        state.captureCount = 0;
        MatchAt(state, c.text, c.pattern.c_str());
        EXPECT_EQ(state.tooDeep, c.refused);
    }
}

TEST(NarrowPattern, TextsOfHundredsOfKilobytes) {
    std::string text(300000, 'a');
    text += "<![CDATA[{kept}]]>";
    EXPECT_EQ(First(kCdata, text.c_str()), "<![CDATA[{kept}]]>");
    EXPECT_EQ(First("a+<", text.c_str()), std::string(300000, 'a') + "<");
    EXPECT_EQ(First("/b{}", text.c_str()), "{kept}");
}

} // namespace

namespace {

// Every way is tried once: cases that are exponential or quadratic for a
// matcher that tries them again end at once. With a back-reference every
// way is tried, so the last case is kept small.
TEST(NarrowPattern, TriesEveryWayOnlyOnceWithoutBackReferences) {
    const std::string as(30, 'a');
    const std::string longAs(300000, 'a');
    // Both ways of each "?" are recorded: a chain of them entered again
    // ends at once instead of running on through the chain.
    const std::string optionalChain = "[^/]]" + Repeated("a?", 199) + "b";
    const std::string as300(300, 'a'), as3000(3000, 'a');
    // The record keeps one bit per text position and quantifier place: 50 000
    // positions by 398 places, not a set of every pair of a position and a
    // pattern character.
    const std::string starsThenLongTail = Repeated("a*", 199) + "b" + std::string(2600, 'x');
    const std::string as50000(50000, 'a');
    struct Case {
        std::string pattern;
        const std::string& text;
        const char* first;
    };
    const Case cases[] = {
        {Repeated("a*", 30) + "b", as, ""},
        {Repeated("a-", 30) + "b", as, ""},
        {Repeated("a?", 30) + Repeated("a", 30) + "$", as, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"a*b", longAs, ""},
        {"(a*)(a*)b", longAs, ""},
        {"a-$", longAs, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"a-b$", longAs, ""},
        {optionalChain, as300, ""},
        {optionalChain, as3000, ""},
        {optionalChain.substr(0, optionalChain.size() - 1) + "$", as3000,
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {starsThenLongTail, as50000, ""},
        {Repeated("a*", 199) + "$", as50000, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 16));
        const std::string found = First(c.pattern.c_str(), c.text.c_str());
        EXPECT_EQ(found.substr(0, 30), c.first);
    }
    EXPECT_EQ(First("(a*)/1b", "aaaaaaaaaaaaaaaaab"), "aaaaaaaaaaaaaaaab");
}

} // namespace
