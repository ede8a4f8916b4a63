/*
 * Pins down the exact instruction programs that the pattern compiler produces, and which texts it
 * refuses. Most tests go through CompilePattern, copy the program out of the handle with ProgramOf
 * and compare it with a literal one, printing both through ShowProgram when they differ.
 * Instructions refer to each other by index, so one extra or missing instruction shifts the links
 * after it. Refused texts are recognised by the handle's valid flag. The last tests probe the
 * limits on captures, program size and nesting.
 */
#include "framework/patterns/pattern_cache.h"

#include "wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Instructions compare field by field (found from std::vector's operator==).
bool operator==(const PatternInstruction& a, const PatternInstruction& b) {
    return a.operand == b.operand && a.opcode == b.opcode && a.next1 == b.next1 &&
           a.next2 == b.next2;
}

namespace {

using Program = std::vector<PatternInstruction>;

// Prints each instruction with its index in front, so that the two link fields can be followed by
// hand in a failure message.
std::string ShowProgram(const Program& program) {
    std::string shown;
    for (size_t i = 0; i < program.size(); ++i) {
        const PatternInstruction& in = program[i];
        shown += std::to_string(i) + " {" + std::to_string(in.operand) + ", " +
                 std::to_string(in.opcode) + ", " + std::to_string(in.next1) + ", " +
                 std::to_string(in.next2) + "}\n";
    }
    return shown;
}

// Copies the instructions, so the result stays usable after the handle is gone; callers pass
// temporary handles. A refused pattern has a null program and a count of 0, which gives an empty
// vector.
Program ProgramOf(const PatternHandle& handle) {
    const CompiledPattern& pattern = *handle.Get();
    return Program(pattern.program, pattern.program + pattern.instructionCount);
}

bool Compiles(const WideChar* text, bool caseSensitive = true) {
    return CompilePattern(text, caseSensitive)->valid != 0;
}

// Expected instructions are written in the order operand, opcode, next1, next2.
struct ProgramCase {
    const WideChar* text;
    Program program;
};

TEST(PatternCompiler, BuildsTheDocumentedPrograms) {
    // In these programs instruction 0 is a header: next1 is where matching starts and next2 is the
    // instruction count. Opcode 1 elsewhere only links, and forks when its two links differ. For
    // "a*" the header enters at 2, which either leaves to 3 or goes to 1 for an "a" that returns
    // to 2, so no "a" at all also gets through. In "[^ab]" the set's next1 skips its items and its
    // next2 of 1 marks the negation.
    const ProgramCase cases[] = {
        {KV_WIDE("ab"), {{101, 1, 1, 4}, {'a', 3, 2, 2}, {'b', 3, 3, 3}, {0, 1, 0, 0}}},
        {KV_WIDE("a*"), {{101, 1, 2, 4}, {'a', 3, 2, 2}, {0, 1, 3, 1}, {0, 1, 0, 0}}},
        {KV_WIDE("a|b"),
         {{101, 1, 2, 6},
          {'a', 3, 4, 4},
          {0, 1, 1, 3},
          {'b', 3, 4, 4},
          {0, 1, 5, 5},
          {0, 1, 0, 0}}},
        {KV_WIDE("{a}b"),
         {{100, 1, 1, 6},
          {0, 71, 2, 2},
          {'a', 3, 3, 3},
          {0, 72, 4, 4},
          {'b', 3, 5, 5},
          {0, 1, 0, 0}}},
        {KV_WIDE("[^ab]"),
         {{101, 1, 1, 6},
          {0, 5, 4, 1},
          {'a', 51, 0, 0},
          {'b', 51, 0, 0},
          {0, 1, 5, 5},
          {0, 1, 0, 0}}},
    };
    for (const ProgramCase& c : cases) {
        Program program = ProgramOf(CompilePattern(c.text, true));
        EXPECT_TRUE(program == c.program) << ShowText(c.text) << "\n got:\n"
                                          << ShowProgram(program) << " want:\n"
                                          << ShowProgram(c.program);
    }
}

TEST(PatternCompiler, BuildsPostfixMarkerAndLineInstructions) {
    // "?" and "*" must be able to skip their operand, so whatever led to the operand is redirected
    // to the branch: in "a?b" the header enters at 2, not 1. "+" leaves that link alone because
    // the operand has to be matched once first.
    const ProgramCase cases[] = {
        // "?" redirects the operand's last link to the join after the branch.
        {KV_WIDE("a?b"),
         {{101, 1, 2, 6},
          {'a', 3, 3, 3},
          {0, 1, 3, 1},
          {0, 1, 4, 4},
          {'b', 3, 5, 5},
          {0, 1, 0, 0}}},
        // "+" starts at its operand; the loop branch follows it.
        {KV_WIDE("xa+"),
         {{101, 1, 1, 5}, {'x', 3, 2, 2}, {'a', 3, 3, 3}, {0, 1, 4, 2}, {0, 1, 0, 0}}},
        // "*" after a group: the instruction before the group enters the loop.
        {KV_WIDE("x(ab)*"),
         {{101, 1, 1, 6},
          {'x', 3, 4, 4},
          {'a', 3, 3, 3},
          {'b', 3, 4, 4},
          {0, 1, 5, 2},
          {0, 1, 0, 0}}},
        // "~" brackets its operand with markers 81 and 82.
        {KV_WIDE("~x"),
         {{101, 1, 1, 5}, {1, 81, 2, 3}, {'x', 3, 3, 3}, {1, 82, 4, 4}, {0, 1, 0, 0}}},
        {KV_WIDE("^.$"), {{101, 1, 1, 5}, {1, 6, 2, 2}, {1, 2, 3, 3}, {1, 7, 4, 4}, {0, 1, 0, 0}}},
        // A class escape outside a set, a range and an escaped item inside one.
        {KV_WIDE("/d[a-c/d]"),
         {{101, 1, 1, 7},
          {2, 4, 2, 2},
          {0, 5, 5, 0},
          {'a', 50, 'c', 0},
          {'d', 51, 0, 0},
          {0, 1, 6, 6},
          {0, 1, 0, 0}}},
    };
    for (const ProgramCase& c : cases) {
        Program program = ProgramOf(CompilePattern(c.text, true));
        EXPECT_TRUE(program == c.program) << " got:\n"
                                          << ShowProgram(program) << " want:\n"
                                          << ShowProgram(c.program);
    }
}

// A refusal still yields a handle, but one with no program and a count of 0. The list covers
// stacked or leading quantifiers, empty branches and groups, mismatched or unclosed brackets, a
// dash without both bounds, a line break in a set, and numeric escapes that are cut short or start
// with no digit. "[]]" fails because "[]" is already a complete set and the second "]" is stray.
TEST(PatternCompiler, RefusesEverySyntaxError) {
    const WideChar* invalid[] = {
        KV_WIDE(""),       KV_WIDE("a]"),   KV_WIDE("a**"),   KV_WIDE("a*+"),   KV_WIDE("a+*"),
        KV_WIDE("a?*"),    KV_WIDE("[-a]"), KV_WIDE("[^-a]"), KV_WIDE("[a-]"),  KV_WIDE("[abc"),
        KV_WIDE("[a\nb]"), KV_WIDE("|a"),   KV_WIDE("a|"),    KV_WIDE("*a"),    KV_WIDE("+a"),
        KV_WIDE("(a"),     KV_WIDE("(a}"),  KV_WIDE("{a"),    KV_WIDE("{a)"),   KV_WIDE("()"),
        KV_WIDE("{}"),     KV_WIDE("a/"),   KV_WIDE("[/"),    KV_WIDE("/x004"), KV_WIDE("/0006"),
        KV_WIDE("[a-/"),   KV_WIDE("~"),    KV_WIDE("~*"),    KV_WIDE("(*)"),   KV_WIDE("[]]"),
        KV_WIDE("/xzz00"), KV_WIDE("]"),
    };
    for (const WideChar* text : invalid) {
        PatternHandle handle = CompilePattern(text, true);
        ASSERT_TRUE(handle);
        EXPECT_FALSE(handle->valid) << ShowText(text);
        EXPECT_EQ(handle->program, nullptr);
        EXPECT_EQ(handle->instructionCount, 0);
    }
}

TEST(PatternCompiler, AcceptsTheDocumentedBorderCases) {
    const WideChar* valid[] = {KV_WIDE("a)b"), KV_WIDE("a}b"), KV_WIDE("a??"), KV_WIDE("[]"),
                               KV_WIDE("[^]"), KV_WIDE("?"),   KV_WIDE("a-")};
    for (const WideChar* text : valid)
        EXPECT_TRUE(Compiles(text)) << ShowText(text);
    // "a)b" and "a" compile to the same program: the ")" ends the pattern.
    EXPECT_TRUE(ProgramOf(CompilePattern(KV_WIDE("a)b"), true)) ==
                ProgramOf(CompilePattern(KV_WIDE("a"), true)));
    // "a??" is an optional a followed by a literal question mark.
    Program optional = ProgramOf(CompilePattern(KV_WIDE("a??"), true));
    // The layout is that of "a?b": header, a, branch, join, literal, end. The second "?" therefore
    // sits at index 4.
    ASSERT_EQ(optional.size(), 6u);
    EXPECT_TRUE(optional[4] == (PatternInstruction{'?', 3, 5, 5}));
}

struct EscapeCase {
    const WideChar* text;
    bool caseSensitive;
    int32_t opcode;
    int32_t operand;
};

// Each case must become one instruction. Case folding comes after decoding, so "/x0041" gives "a"
// when the flag is off. Escape letters themselves are case-sensitive: "/e" is character 27, while
// "/E" is just the letter, folded to "e".
TEST(PatternCompiler, ReadsEscapes) {
    const EscapeCase cases[] = {
        {KV_WIDE("/x0041"), true, 3, 'A'},   {KV_WIDE("/x0041"), false, 3, 'a'},
        {KV_WIDE("/00065"), true, 3, 'A'},   {KV_WIDE("/00065"), false, 3, 'a'},
        {KV_WIDE("//"), true, 3, '/'},       {KV_WIDE("/e"), true, 3, 27},
        {KV_WIDE("/n"), true, 3, 10},        {KV_WIDE("/r"), true, 3, 13},
        {KV_WIDE("/t"), true, 3, 9},         {KV_WIDE("/E"), false, 3, 'e'},
        {KV_WIDE("/x41zz"), true, 3, 'A'},   // reading stops at the first non-digit
        {KV_WIDE("/1abcd"), true, 3, 1},     // all five characters are skipped
        {KV_WIDE("/99999"), true, 3, 99999}, // beyond 16 bits: matches nothing
        {KV_WIDE("/{"), true, 3, '{'},       {KV_WIDE("/d"), true, 4, 2},
        {KV_WIDE("/X"), true, 4, 11},        {KV_WIDE("/b"), true, 4, 6},
        {KV_WIDE("A"), false, 3, 'a'},       {KV_WIDE("A"), true, 3, 'A'},
    };
    for (const EscapeCase& c : cases) {
        Program program = ProgramOf(CompilePattern(c.text, c.caseSensitive));
        // Header, one matching instruction and end: a size of 3 shows that the escape was consumed
        // whole and left no stray literals behind.
        ASSERT_EQ(program.size(), 3u) << ShowText(c.text);
        EXPECT_EQ(program[1].opcode, c.opcode) << ShowText(c.text);
        EXPECT_EQ(program[1].operand, c.operand) << ShowText(c.text);
    }
    // After the hexadecimal escape the pattern goes on with the next character.
    Program program = ProgramOf(CompilePattern(KV_WIDE("/x41zzq"), true));
    // The escape takes four characters after the "x", here "41zz", although its value ends at
    // "41"; only "q" is left to become instruction 2.
    ASSERT_EQ(program.size(), 4u);
    EXPECT_EQ(program[2].operand, 'q');
}

TEST(PatternCompiler, NumbersEveryClassLetter) {
    // The position in this string is the operand the compiler must emit, for example 2 for "d" and
    // 11 for "X". The order is not regular: "S" comes before "s", unlike the other pairs.
    const char letters[] = "wWdDSsblLvVX";
    for (int32_t index = 0; letters[index] != 0; ++index) {
        WideChar text[] = {'/', static_cast<WideChar>(letters[index]), 0};
        Program program = ProgramOf(CompilePattern(text, true));
        ASSERT_EQ(program.size(), 3u);
        EXPECT_TRUE(program[1] == (PatternInstruction{index, 4, 2, 2})) << letters[index];
    }
}

TEST(PatternCompiler, LowersSetItemsAndKeepsClassLettersPlainInsideSets) {
    Program program = ProgramOf(CompilePattern(KV_WIDE("[A-Z/D/x0042^$-%]"), false));
    // Nine instructions: header, set, five items at 2 to 6, the join after the set, and the end.
    // Ranges are lowered at both bounds, and "/D" is here the plain letter, not a class.
    ASSERT_EQ(program.size(), 9u) << ShowProgram(program);
    EXPECT_TRUE(program[2] == (PatternInstruction{'a', 50, 'z', 0}));
    EXPECT_TRUE(program[3] == (PatternInstruction{'d', 51, 0, 0}));
    EXPECT_TRUE(program[4] == (PatternInstruction{'b', 51, 0, 0}));
    // "^" inside a set matches nothing; "$" followed by a range starts at "$".
    EXPECT_EQ(program[5].opcode, 6);
    EXPECT_TRUE(program[6] == (PatternInstruction{'$', 50, '%', 0}));
}

TEST(PatternCompiler, LimitsCaptureNestingAndCount) {
    // The two limits are tested apart: 32 nested captures stay far below the limit of 128
    // captures, and the 129 in a row are only one level deep.
    WideText nested31 = Repeat(KV_WIDE("{"), 31) + KV_WIDE("a") + Repeat(KV_WIDE("}"), 31);
    WideText nested32 = KV_WIDE("{") + nested31 + KV_WIDE("}");
    WideText captures128 = Repeat(KV_WIDE("{a}"), 128);
    WideText captures129 = captures128 + KV_WIDE("{a}");
    EXPECT_TRUE(Compiles(nested31.c_str()));
    EXPECT_FALSE(Compiles(nested32.c_str()));
    EXPECT_TRUE(Compiles(captures128.c_str()));
    EXPECT_FALSE(Compiles(captures129.c_str()));
}

TEST(PatternCompiler, GrowsTheProgramAndRefusesRunawayNesting) {
    WideText literal = Repeat(KV_WIDE("a"), 2000);
    PatternHandle handle = CompilePattern(literal.c_str(), true);
    ASSERT_TRUE(handle->valid);
    // 2000 literals plus the header and the end. The checks on the header and on the last literal
    // show that links stay right in a program this long.
    EXPECT_EQ(handle->instructionCount, 2002);
    EXPECT_EQ(handle->program[0].next2, 2002);
    EXPECT_TRUE(handle->program[2000] == (PatternInstruction{'a', 3, 2001, 2001}));

    // Plain groups are not bound by the capture limit: 300 levels compile, though 32 nested
    // captures do not.
    EXPECT_TRUE(
        Compiles((Repeat(KV_WIDE("("), 300) + KV_WIDE("a") + Repeat(KV_WIDE(")"), 300)).c_str()));
    // Nesting this deep has to come back as an ordinary refusal, not exhaust the stack, for groups
    // and for "~" alike.
    EXPECT_FALSE(Compiles((Repeat(KV_WIDE("("), 100000) + KV_WIDE("a")).c_str()));
    EXPECT_FALSE(Compiles((Repeat(KV_WIDE("~"), 100000) + KV_WIDE("a")).c_str()));
}

} // namespace
