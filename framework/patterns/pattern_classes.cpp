/*
 * Decides whether a character belongs to an escape class or a set, and lowers wide codes.
 * ClassIndexOf turns an escape letter into an index, and TestClass takes such an index to run the
 * test at a text position. SetAccepts instead reads the set's items straight from the program.
 */
#include "framework/patterns/pattern_classes.h"

#include <cctype>
#include <cwctype>

namespace {

// A letter's position here is its class index, so the order must agree with the cases of
// ConsumingClassTakes and with kWordBoundaryClass: "b" stands at 6.
constexpr char kClassLetters[] = "wWdDSsblLvVX";
constexpr uint32_t kLastNarrowCode = 255;

bool IsLetter(uint32_t code) {
    return code <= kLastNarrowCode && std::isalpha(static_cast<int>(code));
}

bool IsDigit(uint32_t code) {
    return code <= kLastNarrowCode && std::isdigit(static_cast<int>(code));
}

bool IsWordCharacter(uint32_t code) {
    return IsLetter(code) || IsDigit(code) || code == '_';
}

bool IsSpace(uint32_t code) {
    return code == '\t' || code == '\n' || code == ' ' || code == 0xFFFF;
}

bool IsWordBoundary(const WideChar* text, int32_t position) {
    bool atWord = IsWordCharacter(text[position]);
    // Nothing precedes position 0, so it is a boundary only when the text begins with a word
    // character.
    if (position == 0)
        return atWord;
    return IsWordCharacter(text[position - 1]) != atWord;
}

bool ConsumingClassTakes(int32_t index, uint32_t code) {
    switch (index) {
    case 0:
        return IsWordCharacter(code);
    case 1:
        return !IsWordCharacter(code);
    case 2:
        return IsDigit(code);
    case 3:
        return !IsDigit(code);
    case 4:
        return !IsSpace(code);
    case 5:
        return IsSpace(code);
    case 7:
        return IsLetter(code);
    case 8:
        return !IsLetter(code);
    case 9:
        return IsLetter(code) || code == '_';
    case 10:
        return !(IsLetter(code) || code == '_');
    case 11:
        return code >= 128;
    default:
        return false;
    }
}

} // namespace

int32_t ClassIndexOf(WideChar letter) {
    for (int32_t index = 0; kClassLetters[index] != 0; ++index)
        if (letter == static_cast<WideChar>(kClassLetters[index]))
            return index;
    return -1;
}

ClassTest TestClass(int32_t index, const WideChar* text, int32_t position) {
    if (index == kWordBoundaryClass)
        return IsWordBoundary(text, position) ? ClassTest::Holds : ClassTest::Fails;
    uint32_t code = static_cast<uint16_t>(text[position]);
    // The complement classes would accept the terminator, so zero is refused first to keep a match
    // from running past the text.
    if (code == 0 || !ConsumingClassTakes(index, code))
        return ClassTest::Fails;
    return ClassTest::Consumes;
}

uint32_t LowerWideCharacter(uint32_t code) {
    if (code > 0xFFFF)
        return code;
    return static_cast<uint16_t>(std::towlower(static_cast<wint_t>(code)));
}

bool SetAccepts(const PatternInstruction* program, int32_t head, uint32_t c) {
    const PatternInstruction& set = program[head];
    bool matched = false;
    // Items lie between the head and its terminator at next1. Line-test items fit neither case and
    // match nothing.
    for (int32_t item = head + 1; item < set.next1 && !matched; ++item) {
        const PatternInstruction& entry = program[item];
        if (entry.opcode == kOpSetRange)
            matched = static_cast<uint32_t>(entry.operand) <= c &&
                      c <= static_cast<uint32_t>(entry.next1);
        else if (entry.opcode == kOpSetSingle)
            matched = c == static_cast<uint32_t>(entry.operand);
    }
    // Negation flips the result: for a negated a to c, "b" matches the range and is refused, while
    // "d" is taken.
    return matched != (set.next2 != 0);
}
