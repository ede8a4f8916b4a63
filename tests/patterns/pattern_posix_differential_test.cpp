// Wide patterns without captures against the C library's POSIX extended
// regular expressions, which are leftmost-longest, on the syntax both share:
// characters, ".", sets with ranges and negation, groups, alternation, "*",
// "+", "?" and "$". Native tree only: the C library there has regcomp.
#ifndef _WIN32

#include "framework/patterns/pattern_cache.h"
#include "framework/patterns/pattern_matcher.h"

#include "wide_text.h"

#include <gtest/gtest.h>

#include <random>
#include <regex.h>
#include <string>

namespace {

// Produces random patterns and texts by recursive descent: an alternation is made of sequences, a
// sequence of atoms and groups, and a group holds an alternation again. All choices draw on one
// generator, so adding or moving a draw changes every pattern after it.
class SharedSyntax {
public:
    explicit SharedSyntax(uint32_t seed) : random_(seed) {}

    std::string Pattern(bool foldsCase) {
        foldsCase_ = foldsCase;
        return Alternation(0);
    }

    std::string Text() {
        // Doubled letters are drawn twice as often. The size is reduced by 1 to leave out the
        // terminator, which gives 7 choices; texts have 0 to 9 characters.
        static const char kAlphabet[] = "aabbcA-";
        std::string text;
        for (int n = Below(10); n > 0; --n)
            text += kAlphabet[Below(sizeof kAlphabet - 1)];
        return text;
    }

private:
    // Gives a number from 0 to n - 1; n must be above 0.
    int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

    // Adds a further alternative with a chance of one in four each time, so the loop has no fixed
    // bound but ends soon.
    std::string Alternation(int depth) {
        std::string pattern = Sequence(depth);
        while (Below(4) == 0)
            pattern += "|" + Sequence(depth);
        return pattern;
    }

    // One to three items. Groups are allowed at depths 0 and 1 only, which bounds the recursion:
    // at depth 2 just atoms are left. A "$" may end a sequence inside a group and so stand in the
    // middle of the pattern.
    std::string Sequence(int depth) {
        std::string sequence;
        for (int n = 1 + Below(3); n > 0; --n)
            sequence += depth < 2 && Below(5) == 0 ? Group(depth) : Atom();
        if (Below(12) == 0)
            sequence += "$";
        return sequence;
    }

    std::string Group(int depth) { return "(" + Alternation(depth + 1) + ")" + Postfix(); }

    std::string Atom() {
        static const char* const kAtoms[] = {"a",    "b",    "c",     "A",      "-",    ".",
                                             "[ab]", "[^a]", "[a-c]", "[^b-c]", "[A-C]"};
        return kAtoms[Below(sizeof kAtoms / sizeof kAtoms[0])] + Postfix();
    }

    // Half of the entries are empty, and at most one operator is added, so doubled ones such as
    // "a**" do not arise.
    std::string Postfix() {
        static const char* const kPostfix[] = {"", "", "", "*", "+", "?"};
        return kPostfix[Below(6)];
    }

    std::mt19937 random_;
    bool foldsCase_ = false;
};

// A compiled POSIX expression, freed with its scope.
class PosixExpression {
public:
    PosixExpression(const std::string& pattern, bool foldsCase)
        : compiled_(regcomp(&expression_, pattern.c_str(),
                            REG_EXTENDED | (foldsCase ? REG_ICASE : 0)) == 0) {}
    ~PosixExpression() {
        // regfree may be called only on an expression that regcomp accepted.
        if (compiled_)
            regfree(&expression_);
    }
    bool Compiled() const { return compiled_; }
    const regex_t& Get() const { return expression_; }

private:
    regex_t expression_;
    bool compiled_;
};

// Length of the longest match at position 0 of `text`, or -1.
int32_t PosixAttempt(const regex_t& expression, const char* text) {
    regmatch_t match;
    // regexec searches the whole text and gives the leftmost match. A start other than 0 therefore
    // proves that nothing matches at 0: "b" on "ab" starts at 1 and counts as -1.
    if (regexec(&expression, text, 1, &match, 0) != 0 || match.rm_so != 0)
        return -1;
    // The match starts at 0, so its end offset is its length.
    return static_cast<int32_t>(match.rm_eo);
}

TEST(WidePatternAgainstPosix, AgreesOnRandomPatternsWithoutCaptures) {
    SharedSyntax syntax(7);
    int disagreements = 0;
    int matches = 0;
    // Ends early after ten disagreements, which keeps a broken matcher from flooding the output.
    for (int i = 0; i < 3000 && disagreements < 10; ++i) {
        bool foldsCase = i % 3 == 0;
        std::string pattern = syntax.Pattern(foldsCase);
        std::string text = syntax.Text();
        PosixExpression expression(pattern, foldsCase);
        ASSERT_TRUE(expression.Compiled()) << pattern;
        PatternHandle handle = CompilePattern(Widen(pattern).c_str(), !foldsCase);
        ASSERT_TRUE(handle->valid) << pattern;
        WideText wide = Widen(text);
        // Every start position on its own, then the first-match search.
        int32_t firstLength = -1;
        int32_t firstStart = 0;
        bool found = false;
        // Each suffix is passed as a text of its own. This equals an attempt inside the full text,
        // since nothing in the shared syntax looks at the character before the start.
        for (size_t start = 0; start <= text.size(); ++start) {
            int32_t posix = PosixAttempt(expression.Get(), text.c_str() + start);
            int32_t ours =
                MatchPattern(nullptr, handle, nullptr, wide.c_str() + start, AnchoredMatch, 0);
            // The count rises only on a difference, because the comparison comes first.
            if (posix != ours && ++disagreements <= 10)
                ADD_FAILURE() << "pattern \"" << pattern << "\"" << (foldsCase ? " folded" : "")
                              << " text \"" << text << "\" at " << start << ": ours " << ours
                              << ", POSIX " << posix;
            // The end of the text is a start for the search only when the text is empty.
            bool tried = start < text.size() || start == 0;
            if (!found && tried) {
                // Models the search: the first match with characters wins, and without one the
                // answer of the last start tried stays, at position 0. For "a*" on "bc" that is
                // length 0 at 0.
                firstLength = posix;
                if (posix > 0) {
                    firstStart = static_cast<int32_t>(start);
                    found = true;
                    ++matches;
                }
            }
        }
        int32_t position = -1;
        int32_t ours = MatchPattern(nullptr, handle, &position, wide.c_str(), FirstMatch, 0);
        if ((ours != firstLength || position != firstStart) && ++disagreements <= 10)
            ADD_FAILURE() << "FirstMatch of \"" << pattern << "\" on \"" << text << "\": ours "
                          << ours << " at " << position << ", POSIX " << firstLength << " at "
                          << firstStart;
    }
    EXPECT_EQ(disagreements, 0);
    EXPECT_GT(matches, 300); // the generator must give both engines real work
}

} // namespace

#endif
