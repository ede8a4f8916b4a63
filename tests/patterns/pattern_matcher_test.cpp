/*
 * Compiles patterns through the cache and checks what the matcher returns for them: a length, a
 * position and the captures sent to a callback. Tests call `MatchPattern` through `Match`, which
 * gathers all three into an `Outcome`, or through table rows checked by `ExpectCases`. Many rows
 * come in pairs with and without braces, because a pattern with captures is backtracked and may
 * answer differently from the same pattern without them. Later tests drive the backtracking
 * engine, the state-set simulation and the automaton directly, comparing their answers at the same
 * starts. The last ones use long or branching inputs whose cost would explode if work were
 * repeated.
 */
#include "framework/patterns/pattern_cache.h"
#include "framework/patterns/pattern_matcher.h"

#include "framework/files/path_checks.h"

#include "wide_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <vector>

namespace {

// Both ends are inclusive, so a capture of one character has `first` equal to `last`: the "b" of
// "abcb" is {0, 1, 1}. The equality operator lets whole vectors be compared, which checks the
// order of the reports as well as their contents.
struct Capture {
    int32_t number;
    int32_t first;
    int32_t last;
    bool operator==(const Capture& other) const {
        return number == other.number && first == other.first && last == other.last;
    }
};
using Captures = std::vector<Capture>;

// The signature is the matcher's callback type. `user` carries the address of a `Captures`, which
// must stay alive until the matching call returns.
void Collect(int32_t number, int32_t first, int32_t last, const WideChar*, uintptr_t user) {
    reinterpret_cast<Captures*>(user)->push_back({number, first, last});
}

// `result` is the length of the match or -1. With `AllMatches` it is still a length, that of the
// first match, and not a count.
struct Outcome {
    int32_t result;
    int32_t position;
    Captures captures;
};

Outcome Match(const WideChar* pattern, const WideChar* text, int32_t mode = FirstMatch,
              bool caseSensitive = true) {
    PatternHandle handle = CompilePattern(pattern, caseSensitive);
    // The position starts at -1, a value the tables never expect. A failed match must therefore
    // have written 0 itself for its row to pass.
    Outcome outcome{0, -1, {}};
    // The callback appends to the vector inside the local `outcome` while the call runs. Nothing
    // uses that address after the return, so handing `outcome` back by value is fine.
    outcome.result = MatchPattern(Collect, handle, &outcome.position, text, mode,
                                  reinterpret_cast<uintptr_t>(&outcome.captures));
    return outcome;
}

int32_t Result(const WideChar* pattern, const WideChar* text, int32_t mode = FirstMatch) {
    return Match(pattern, text, mode).result;
}

// A row that expects no match has -1 as its result and 0 as its position, since the matcher resets
// the position on failure.
struct MatchCase {
    const WideChar* pattern;
    const WideChar* text;
    int32_t mode;
    int32_t result;
    int32_t position;
};

// Failures are not fatal and print the pattern, text and mode, so one run shows each row that went
// wrong.
void ExpectCases(const std::vector<MatchCase>& cases, bool caseSensitive = true) {
    for (const MatchCase& c : cases) {
        Outcome outcome = Match(c.pattern, c.text, c.mode, caseSensitive);
        EXPECT_EQ(outcome.result, c.result)
            << ShowText(c.pattern) << " on " << ShowText(c.text) << " mode " << c.mode;
        EXPECT_EQ(outcome.position, c.position)
            << ShowText(c.pattern) << " on " << ShowText(c.text) << " mode " << c.mode;
    }
}

TEST(MatchPattern, FindsShareRoots) {
    // The match ends before the separator that follows the share: "\\server\share" is 2 + 6 + 1 +
    // 5 = 14 characters. The second row shows that a slash also separates server from share and
    // that the root may start later in the text.
    ExpectCases({{kSharePattern, KV_WIDE("\\\\server\\share\\dir"), FirstMatch, 14, 0},
                 {kSharePattern, KV_WIDE("x\\\\a/b"), FirstMatch, 5, 1},
                 {kSharePattern, KV_WIDE("c:\\x"), FirstMatch, -1, 0},
                 {kSharePattern, KV_WIDE("\\\\srv"), FirstMatch, -1, 0}},
                false);
}

TEST(MatchPattern, SimulationIsLongestAndBacktrackingTakesTheLaterAlternativeFirst) {
    // Without braces the longest alternative wins in either order, so "a|ab" and "ab|a" both give
    // 2. With braces the later alternative is tried first and its success ends the attempt:
    // "{ab|a}" gives 1, "{a|ab}" gives 2. The two ways also differ on an empty text, where "^"
    // fails and "{^}" matches with length 0.
    ExpectCases({{KV_WIDE("a|ab"), KV_WIDE("ab"), FirstMatch, 2, 0},
                 {KV_WIDE("ab|a"), KV_WIDE("ab"), FirstMatch, 2, 0},
                 {KV_WIDE("{ab|a}"), KV_WIDE("ab"), FirstMatch, 1, 0},
                 {KV_WIDE("{a|ab}"), KV_WIDE("ab"), FirstMatch, 2, 0},
                 {KV_WIDE("a*"), KV_WIDE("aaab"), FirstMatch, 3, 0},
                 {KV_WIDE("abc$"), KV_WIDE("abc"), FirstMatch, 3, 0},
                 {KV_WIDE("{a}bc$"), KV_WIDE("abc"), FirstMatch, 3, 0},
                 {KV_WIDE("x*"), KV_WIDE(""), AnchoredMatch, 0, 0},
                 {KV_WIDE("x*"), KV_WIDE(""), FirstMatch, 0, 0},
                 {KV_WIDE("x*"), KV_WIDE("ab"), FirstMatch, 0, 0},
                 {KV_WIDE("^"), KV_WIDE(""), FirstMatch, -1, 0},
                 {KV_WIDE("{^}"), KV_WIDE(""), FirstMatch, 0, 0},
                 {KV_WIDE("b"), KV_WIDE("abcb"), AnchoredMatch, -1, 0},
                 {KV_WIDE("a"), KV_WIDE("abcb"), AnchoredMatch, 1, 0}});
}

TEST(MatchPattern, ReportsCapturesInTheOrderTheyClose) {
    Outcome loop = Match(KV_WIDE("{a}*"), KV_WIDE("aaab"));
    EXPECT_EQ(loop.result, 3);
    // A capture inside a loop is reported once per pass, under the same number, instead of keeping
    // just the last pass.
    EXPECT_TRUE(loop.captures == (Captures{{0, 0, 0}, {0, 1, 1}, {0, 2, 2}}));

    Outcome nested = Match(KV_WIDE("x{a{b}c}{d}"), KV_WIDE("zxabcd"));
    EXPECT_EQ(nested.result, 5);
    EXPECT_EQ(nested.position, 1);
    // Numbers follow the opening braces, while reports follow the closing ones. In "zxabcd" the
    // inner "b" at 3 closes first as capture 1, then "abc" at 2 to 4 as capture 0, then "d" at 5
    // as capture 2.
    EXPECT_TRUE(nested.captures == (Captures{{1, 3, 3}, {0, 2, 4}, {2, 5, 5}}));

    // Empty captures are not reported; a failed way reports nothing.
    Outcome empty = Match(KV_WIDE("{a*}b"), KV_WIDE("b"));
    EXPECT_EQ(empty.result, 1);
    EXPECT_TRUE(empty.captures.empty());
    Outcome failed = Match(KV_WIDE("{a}c"), KV_WIDE("ab"), AnchoredMatch);
    EXPECT_EQ(failed.result, -1);
    EXPECT_TRUE(failed.captures.empty());
}

TEST(MatchPattern, AllMatchesReportsEachMatchOnce) {
    Outcome all = Match(KV_WIDE("b"), KV_WIDE("abcb"), AllMatches);
    // Two matches are reported below, yet the result is 1, the length of the first.
    EXPECT_EQ(all.result, 1);
    EXPECT_EQ(all.position, 1);
    EXPECT_TRUE(all.captures == (Captures{{0, 1, 1}, {0, 3, 3}}));

    Outcome runs = Match(KV_WIDE("a+"), KV_WIDE("aabaaa"), AllMatches);
    EXPECT_EQ(runs.result, 2);
    // The search resumes behind a match, so the "a" at 1 does not start a second, shorter match
    // within the run 0 to 1.
    EXPECT_TRUE(runs.captures == (Captures{{0, 0, 1}, {0, 3, 5}}));

    Outcome captured = Match(KV_WIDE("{a+}"), KV_WIDE("baab"), AllMatches);
    EXPECT_EQ(captured.result, 2);
    EXPECT_EQ(captured.position, 1);
    // When the pattern has a capture of its own, that is the sole report; the whole match is not
    // added as another capture 0.
    EXPECT_TRUE(captured.captures == (Captures{{0, 1, 2}}));

    Outcome none = Match(KV_WIDE("q"), KV_WIDE("abc"), AllMatches);
    EXPECT_EQ(none.result, -1);
    EXPECT_EQ(none.position, 0);
    // An empty match does not count here, although `FirstMatch` gives 0 for the same pattern and
    // text.
    EXPECT_EQ(Match(KV_WIDE("x*"), KV_WIDE(""), AllMatches).result, -1);

    // FirstMatch reports a match of a pattern without captures as capture 0,
    // AnchoredMatch does not.
    EXPECT_TRUE(Match(KV_WIDE("bc"), KV_WIDE("abcb")).captures == (Captures{{0, 1, 2}}));
    EXPECT_TRUE(Match(KV_WIDE("ab"), KV_WIDE("abcb"), AnchoredMatch).captures.empty());
}

TEST(MatchPattern, RefusesNullHandlesInvalidPatternsAndUnknownModes) {
    PatternHandle none;
    // 77 is no possible answer for these texts, so it tells an untouched position from one that
    // was written. A null handle leaves it alone; an invalid pattern or unknown mode sets it to 0.
    int32_t position = 77;
    EXPECT_EQ(MatchPattern(nullptr, none, &position, KV_WIDE("a"), FirstMatch, 0), -1);
    EXPECT_EQ(position, 77);
    PatternHandle invalid = CompilePattern(KV_WIDE("a]"), true);
    for (int32_t mode : {FirstMatch, AnchoredMatch, AllMatches}) {
        position = 77;
        EXPECT_EQ(MatchPattern(nullptr, invalid, &position, KV_WIDE("a]"), mode, 0), -1);
        EXPECT_EQ(position, 0);
    }
    PatternHandle valid = CompilePattern(KV_WIDE("a"), true);
    for (int32_t mode : {1, 4, -1}) {
        position = 77;
        EXPECT_EQ(MatchPattern(nullptr, valid, &position, KV_WIDE("a"), mode, 0), -1);
        EXPECT_EQ(position, 0);
    }
    // A null text is refused like a failed match. The next call shows that the callback and the
    // position may both be null while the length is still returned.
    EXPECT_EQ(MatchPattern(nullptr, valid, nullptr, nullptr, FirstMatch, 0), -1);
    EXPECT_EQ(MatchPattern(nullptr, valid, nullptr, KV_WIDE("ba"), FirstMatch, 0), 1);
}

TEST(MatchPattern, ComparesCaseInsensitivelyAfterLowering) {
    ExpectCases({{KV_WIDE("ab"), KV_WIDE("xAB"), FirstMatch, 2, 1},
                 {KV_WIDE("[A-C]+"), KV_WIDE("xbCa"), FirstMatch, 3, 1},
                 {KV_WIDE("/x0041"), KV_WIDE("a"), FirstMatch, 1, 0},
                 {KV_WIDE("{Q}"), KV_WIDE("q"), FirstMatch, 1, 0}},
                false);
    // With case respected, the set takes just the capital "C" at 2, so the run of three from the
    // rows above shrinks to one character.
    ExpectCases({{KV_WIDE("ab"), KV_WIDE("xAB"), FirstMatch, -1, 0},
                 {KV_WIDE("[A-C]+"), KV_WIDE("xbCa"), FirstMatch, 1, 2}});
}

TEST(MatchPattern, TestsLinesAnyCharacterAndSets) {
    // A line starts after a newline as well as at the start of the text, and "$" holds before a
    // newline. "." refuses a newline, but the empty negated set "[^]" takes it. That set still
    // needs a character to consume, so it fails on an empty text with or without braces.
    ExpectCases({{KV_WIDE("^b"), KV_WIDE("a\nb"), FirstMatch, 1, 2},
                 {KV_WIDE("{^b}"), KV_WIDE("a\nb"), FirstMatch, 1, 2},
                 {KV_WIDE("^b"), KV_WIDE("ab"), FirstMatch, -1, 0},
                 {KV_WIDE("a$"), KV_WIDE("a\nb"), FirstMatch, 1, 0},
                 {KV_WIDE("a.c"), KV_WIDE("a\nc"), FirstMatch, -1, 0},
                 {KV_WIDE("a.c"), KV_WIDE("a-c"), FirstMatch, 3, 0},
                 {KV_WIDE("[]"), KV_WIDE("abc"), FirstMatch, -1, 0},
                 {KV_WIDE("[^]"), KV_WIDE("\n"), FirstMatch, 1, 0},
                 {KV_WIDE("[^]"), KV_WIDE(""), FirstMatch, -1, 0},
                 {KV_WIDE("{[^]}"), KV_WIDE(""), FirstMatch, -1, 0},
                 {KV_WIDE("[^a-c]"), KV_WIDE("abcd"), FirstMatch, 1, 3},
                 {KV_WIDE("[a^$]+"), KV_WIDE("^$a"), FirstMatch, 1, 2},
                 {KV_WIDE("/99999"), KV_WIDE("a"), FirstMatch, -1, 0},
                 {KV_WIDE("/x0000"), KV_WIDE("a"), FirstMatch, -1, 0}});
}

TEST(MatchPattern, MarkersPassInBacktrackingAndStopTheSimulation) {
    // In the last row the marker consumes nothing: the length 3 is the two "x" and the "y".
    ExpectCases({{KV_WIDE("~x"), KV_WIDE("x"), FirstMatch, -1, 0},
                 {KV_WIDE("{~x}"), KV_WIDE("x"), FirstMatch, 1, 0},
                 {KV_WIDE("{~x*}y"), KV_WIDE("xxy"), FirstMatch, 3, 0}});
}

TEST(MatchPattern, ClassifiesCharacters) {
    // The order matters: column i of each `takes` string below belongs to `text[i]`. 0xFFFF sits
    // at index 5, where "/s" has a 1, so that code counts as a space.
    const WideChar text[] = {'a', '_', '7', ' ', '\t', 0xFFFF, 0x80, 0x3B1, '-', 0};
    struct ClassCase {
        const WideChar* pattern;
        const char* takes; // per character of the text: 1 when the class takes it
    };
    const ClassCase cases[] = {
        {KV_WIDE("/w"), "111000000"}, {KV_WIDE("/W"), "000111111"}, {KV_WIDE("/d"), "001000000"},
        {KV_WIDE("/D"), "110111111"}, {KV_WIDE("/s"), "000111000"}, {KV_WIDE("/S"), "111000111"},
        {KV_WIDE("/l"), "100000000"}, {KV_WIDE("/L"), "011111111"}, {KV_WIDE("/v"), "110000000"},
        {KV_WIDE("/V"), "001111111"}, {KV_WIDE("/X"), "000001110"},
    };
    for (const ClassCase& c : cases) {
        // The loop ends with the `takes` string, after nine characters, so the closing 0 of `text`
        // is never tried as a character.
        for (int i = 0; c.takes[i] != 0; ++i) {
            WideChar one[] = {text[i], 0};
            int32_t expected = c.takes[i] == '1' ? 1 : -1;
            EXPECT_EQ(Result(c.pattern, one, AnchoredMatch), expected)
                << ShowText(c.pattern) << " on character " << i;
        }
    }
}

TEST(MatchPattern, LeavesCodesAbove255OutOfTheLetterClassesInAnyLocale) {
    const char* before = std::setlocale(LC_ALL, nullptr);
    // The string returned by `setlocale` may be overwritten by the next call, so it is copied
    // before the locale changes. The locale belongs to the whole process and is put back at the
    // end, which the non-fatal checks in between cannot skip.
    std::string saved = before ? before : "C";
    std::setlocale(LC_ALL, "C.UTF-8");
    const WideChar alpha[] = {0x3B1, 0};
    EXPECT_EQ(Result(KV_WIDE("/l"), alpha, AnchoredMatch), -1);
    EXPECT_EQ(Result(KV_WIDE("/w"), alpha, AnchoredMatch), -1);
    EXPECT_EQ(Result(KV_WIDE("/V"), alpha, AnchoredMatch), 1);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(MatchPattern, WordBoundaryHoldsAtTheEndOnlyInTheSimulation) {
    // At the end of the text the boundary holds after "!" without braces, but fails in "{!}/b",
    // where "!" is no word character. "{a}/b" passes because a word character comes before the
    // end. The empty text shows the same split: 0 without braces, -1 with them.
    ExpectCases({{KV_WIDE("/bab/b"), KV_WIDE("x ab"), FirstMatch, 2, 2},
                 {KV_WIDE("/bab"), KV_WIDE("xab"), FirstMatch, -1, 0},
                 {KV_WIDE("/ba"), KV_WIDE("a"), FirstMatch, 1, 0},
                 {KV_WIDE("!/b"), KV_WIDE("!"), FirstMatch, 1, 0},
                 {KV_WIDE("{!}/b"), KV_WIDE("!"), FirstMatch, -1, 0},
                 {KV_WIDE("{a}/b"), KV_WIDE("a"), FirstMatch, 1, 0},
                 {KV_WIDE("/b"), KV_WIDE(""), AnchoredMatch, 0, 0},
                 {KV_WIDE("{/b}"), KV_WIDE(""), AnchoredMatch, -1, 0}});
}

// A text of `count` copies of `unit`.
WideText Long(WideChar unit, size_t count) {
    return WideText(count, unit);
}

TEST(MatchPattern, BacktracksOverAMebibyteWithoutExhaustingTheStack) {
    WideText text = Long('a', 1 << 20);
    // Keeps a count and the latest start instead of storing a million captures.
    struct Counter {
        int32_t reports = 0;
        int32_t last = -1;
    } counter;
    // The lambda captures nothing, which lets it convert to a plain function pointer; the counter
    // travels through `user` instead.
    auto count = [](int32_t, int32_t first, int32_t, const WideChar*, uintptr_t user) {
        auto* c = reinterpret_cast<Counter*>(user);
        ++c->reports;
        c->last = first;
    };
    PatternHandle loop = CompilePattern(KV_WIDE("{a}*"), true);
    EXPECT_EQ(MatchPattern(count, loop, nullptr, text.c_str(), AnchoredMatch,
                           reinterpret_cast<uintptr_t>(&counter)),
              1 << 20);
    EXPECT_EQ(counter.reports, 1 << 20);
    EXPECT_EQ(counter.last, (1 << 20) - 1);
    // A program too large for the table of entered branches at this length.
    PatternHandle wide =
        CompilePattern(KV_WIDE("{a}*(bcdefghijklmnopqrstuvwxyz0123456789)?"), true);
    // Guards the premise of the case: with 2^20 characters the product passes 2^25 from 33
    // instructions on. The cast comes first so that the multiplication is done in 64 bits.
    ASSERT_GT(uint64_t(wide->instructionCount) * text.size(), uint64_t{1} << 25);
    EXPECT_EQ(MatchPattern(nullptr, wide, nullptr, text.c_str(), AnchoredMatch, 0), 1 << 20);
}

TEST(MatchPattern, EndsLoopsThatConsumeNothingAndNestedLoops) {
    // An inner "a*" can succeed without consuming, so the outer loop could repeat forever at one
    // position. The expected lengths show that it stops there and still lets what follows match,
    // as in "{(a*)*}b" on "aab" with 3.
    ExpectCases({{KV_WIDE("{(a*)*}"), KV_WIDE("b"), AnchoredMatch, 0, 0},
                 {KV_WIDE("{(a*)*}b"), KV_WIDE("aab"), AnchoredMatch, 3, 0},
                 {KV_WIDE("(a*)*"), KV_WIDE("aab"), AnchoredMatch, 2, 0},
                 {KV_WIDE("{(a?)+}"), KV_WIDE("aa"), AnchoredMatch, 2, 0},
                 {KV_WIDE("{(^)*x}"), KV_WIDE("x"), AnchoredMatch, 1, 0}});
    // Nested loops that fail: without remembering failed branches this would
    // take 2^40 steps.
    WideText as = Long('a', 40);
    EXPECT_EQ(Result(KV_WIDE("{(a*)*}b"), as.c_str(), AnchoredMatch), -1);
    EXPECT_EQ(Result(KV_WIDE("{(a|aa)*}b"), as.c_str(), FirstMatch), -1);
    // The same without captures in the simulation.
    EXPECT_EQ(Result(KV_WIDE("(a*)*b"), as.c_str(), FirstMatch), -1);
}

TEST(MatchPattern, SimulatesProgramsThatKeepMoreThanAThousandStatesAlive) {
    // 1500 alternatives are all alive at every position.
    WideText alternatives = KV_WIDE("(") + Repeat(KV_WIDE("a|"), 1499) + KV_WIDE("a)*");
    PatternHandle handle = CompilePattern(alternatives.c_str(), true);
    ASSERT_TRUE(handle->valid);
    // Makes sure that the program really is large, with more than two instructions per alternative
    // on average.
    ASSERT_GT(handle->instructionCount, 3000);
    int32_t position = -1;
    // The loop could match nothing at 0, before the "b", but the expected answer is the run of
    // four at 1.
    EXPECT_EQ(MatchPattern(nullptr, handle, &position, KV_WIDE("baaaa"), FirstMatch, 0), 4);
    EXPECT_EQ(position, 1);
}

} // namespace

namespace {

TEST(PatternEngines, AnswerAttemptsInAnyOrder) {
    // A way that accepted leaves its branches marked; a later attempt from
    // inside that match must still find its own.
    PatternHandle handle = CompilePattern(KV_WIDE(".*."), true);
    const WideChar* text = KV_WIDE("abcd");
    // Both engines are built once and reused for all starts below, so whatever they remember from
    // one attempt is present in the next. Fresh engines per start would not test that.
    BacktrackingEngine backtracking(*handle.Get(), text, 4, nullptr, 0);
    StateSetSimulation simulation(*handle.Get(), text);
    for (int32_t start : {0, 1, 2, 3, 1, 0}) {
        // The engines answer in different units: backtracking returns the end position, the
        // simulation the length. From start 1 that is 4 against 3.
        EXPECT_EQ(backtracking.Attempt(start), 4) << start;
        EXPECT_EQ(simulation.Attempt(start), 4 - start) << start;
    }
    // Start 4 is the terminator, where the final "." has no character to take.
    EXPECT_EQ(backtracking.Attempt(4), -1);
    EXPECT_EQ(simulation.Attempt(4), -1);
}

} // namespace

namespace {

TEST(PatternAutomaton, CoversPlainProgramsAndAnswersAsTheSimulation) {
    struct Case {
        const WideChar* pattern;
        bool caseSensitive;
        bool covered;
    };
    const Case cases[] = {
        {kSharePattern, false, true},       {KV_WIDE("(a|ab)*c?"), true, true},
        {KV_WIDE("[^x-z]+."), true, true},  {KV_WIDE("/99999|b"), true, true},
        {KV_WIDE("x[a-c]*y"), false, true}, // runs of capitals, lowered by the locale
        {KV_WIDE("a/w"), true, false},      // classes follow the locale: simulated
        {KV_WIDE("a$"), true, false},       {KV_WIDE("^a"), true, false},
        {KV_WIDE("~a"), true, false},       {KV_WIDE("{a}"), true, false},
    };
    const WideChar* texts[] = {KV_WIDE(""),       KV_WIDE("\\\\Srv\\Share\\x"), KV_WIDE("ababc"),
                               KV_WIDE("AbAbX"),  KV_WIDE("wxy\x3b1z"),         KV_WIDE("b\nab"),
                               KV_WIDE("XaBcAY"), KV_WIDE("xabcab\x3b1y")};
    for (const Case& c : cases) {
        PatternHandle handle = CompilePattern(c.pattern, c.caseSensitive);
        EXPECT_EQ(handle->automaton != nullptr, c.covered) << ShowText(c.pattern);
        // An uncovered pattern has no automaton to compare; the check above has already judged
        // whether that was expected.
        if (!handle->automaton)
            continue;
        for (const WideChar* text : texts) {
            StateSetSimulation simulation(*handle.Get(), text);
            // The starts run up to and including the terminator: "ababc" is tried from 0 to 5, the
            // empty text from 0 alone. Testing `start == 0` first keeps the condition from reading
            // before the text.
            for (int32_t start = 0; start == 0 || text[start - 1] != 0; ++start)
                EXPECT_EQ(handle->automaton->Attempt(text, start), simulation.Attempt(start))
                    << ShowText(c.pattern) << " on " << ShowText(text) << " at " << start;
        }
    }
}

} // namespace

namespace {

// Cases that take exponential time unless every (position, branch) pair is
// entered once, and inputs of hundreds of kilobytes.
TEST(MatchPattern, BacktrackingStaysPolynomialOnLongAndExponentialInputs) {
    const WideText as = Long('a', 3000);
    // At least 4000 "a" are required and the text has 3000, so no choice among the optional ones
    // can succeed and the failure has to be established for all of them.
    const WideText optionalThenRequired =
        KV_WIDE("{") + Repeat(KV_WIDE("a?"), 4000) + Repeat(KV_WIDE("a"), 4000) + KV_WIDE("}");
    EXPECT_EQ(Result(optionalThenRequired.c_str(), as.c_str(), AnchoredMatch), -1);
    const WideText loopThenOptionals =
        KV_WIDE("{(a|a)*") + Repeat(KV_WIDE("c?"), 5000) + KV_WIDE("b}");
    EXPECT_EQ(Result(loopThenOptionals.c_str(), as.c_str(), AnchoredMatch), -1);
    // Without the closing "b" the same loop succeeds, taking all 3000 characters and skipping the
    // optional pieces.
    const WideText loopThenOptionalsEnd =
        KV_WIDE("{(a|a)*") + Repeat(KV_WIDE("c?"), 5000) + KV_WIDE("}");
    EXPECT_EQ(Result(loopThenOptionalsEnd.c_str(), as.c_str(), AnchoredMatch), 3000);

    const WideText longText = Long('a', 300000) + KV_WIDE("b");
    // The "b" stands at 300000. The nested loop therefore matches 300001 characters, while "{a}b"
    // fails at 299999 starts before matching the last "a" and the "b".
    ExpectCases({{KV_WIDE("{(a|aa)*}c"), longText.c_str(), AnchoredMatch, -1, 0},
                 {KV_WIDE("{(a*)*}b"), longText.c_str(), AnchoredMatch, 300001, 0},
                 {KV_WIDE("{a}b"), longText.c_str(), FirstMatch, 2, 299999}});

    // Three of the 50000 optional pieces take an "a" and the rest must be skipped before "b"
    // matches, giving 4.
    const WideText longPattern = KV_WIDE("{") + Repeat(KV_WIDE("(x|a)?"), 50000) + KV_WIDE("b}");
    EXPECT_EQ(Result(longPattern.c_str(), KV_WIDE("aaab"), FirstMatch), 4);
}

} // namespace

namespace {

// A first-match search of a program without captures makes one pass over
// the text for every start: a long text of failing starts ends at once, and
// the answer is the one start after start would give, the earliest start
// with its longest match.
TEST(MatchPattern, SearchesEveryStartWithoutCapturesInOnePass) {
    const WideText as = Long('a', 10000);
    const WideText asThenDigit = as + KV_WIDE("7");
    // Once the automaton's attempts run far past their starts, the search
    // goes on in the one pass.
    const WideText asThenLateMatch = as + KV_WIDE("cab");
    // An earlier start beats a longer match: "1x23" gives the "1" at 0, not "x23" at 1. At one
    // start the longest wins: in "a1234x" three digits complete first, but "1234x" is the answer
    // with 5. In the third row "a7" at 9999 comes before the digit alone at 10000.
    ExpectCases({{KV_WIDE("a*/d"), as.c_str(), FirstMatch, -1, 0},
                 {KV_WIDE("a*/d"), asThenDigit.c_str(), FirstMatch, 10001, 0},
                 {KV_WIDE("a/d|/d"), asThenDigit.c_str(), FirstMatch, 2, 9999},
                 {KV_WIDE("a*b"), as.c_str(), FirstMatch, -1, 0},
                 {KV_WIDE("a*b"), asThenLateMatch.c_str(), FirstMatch, 2, 10001},
                 {KV_WIDE("a*/d"), as.c_str(), AllMatches, -1, 0},
                 {KV_WIDE("x/d*|/d"), KV_WIDE("1x23"), FirstMatch, 1, 0},
                 {KV_WIDE("/d/d/d|/d.*x"), KV_WIDE("a1234x"), FirstMatch, 5, 1},
                 {KV_WIDE("/w*$"), KV_WIDE("ab cd"), FirstMatch, 2, 3},
                 {KV_WIDE("/d*"), KV_WIDE("ab"), FirstMatch, 0, 0}});
    Outcome runs = Match(KV_WIDE("/d+|x/d*"), KV_WIDE("a12x3bx"), AllMatches);
    EXPECT_EQ(runs.result, 2);
    EXPECT_EQ(runs.position, 1);
    // The matches are "12", "x3" and the final "x", whose digits may be absent. The "b" at 5
    // starts none and is passed over.
    EXPECT_TRUE(runs.captures == (Captures{{0, 1, 2}, {0, 3, 4}, {0, 6, 6}}));
}

} // namespace
