#pragma once
// A deterministic automaton derived from a program without captures whose
// states only branch, take a literal, any character or a set. It answers
// exactly what the state-set simulation answers (the longest match from a
// start) with one table step per character. Characters are grouped into
// classes that no instruction tells apart. Built once at compilation and only
// read afterwards; programs it does not cover, or whose automaton would be
// large, have none and are simulated.

#include "framework/platform/wide_char.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CompiledPattern;

class PatternAutomaton {
public:
    // The automaton for a valid pattern, or null.
    static std::shared_ptr<const PatternAutomaton> Build(const CompiledPattern& pattern);

    // Length of the longest match from `start` of a zero-terminated text, or -1.
    int32_t Attempt(const WideChar* text, int32_t start) const {
        int32_t examined;
        return Attempt(text, start, examined);
    }
    // The same, with the number of characters looked at in `examined`.
    int32_t Attempt(const WideChar* text, int32_t start, int32_t& examined) const;

private:
    static constexpr uint32_t kDead = 0;
    static constexpr uint32_t kStart = 1;
    // A transition entry tells the target state: its row (the state times
    // the class count) in the low 16 bits, the state above them, and the top
    // bit when it accepts. The dead state's entry is 0.
    static constexpr uint32_t kRow = 0xFFFF;
    static constexpr uint32_t kStateShift = 16;
    static constexpr uint32_t kStateMask = 0x7FFF;
    static constexpr uint32_t kAccepting = 0x80000000;
    // In the quick classes: the character needs lowering or a search.
    static constexpr uint8_t kSlowClass = 0xFF;
    static constexpr uint32_t kAsciiCodes = 128;

    uint32_t ClassOf(uint32_t c) const;
    uint32_t SearchClass(uint32_t c) const;
    uint32_t SlowClassOf(uint32_t raw) const;
    // Past the characters that lead the entry's state back to itself.
    const WideChar* SkipStays(uint32_t entry, const WideChar* p) const;

    bool caseSensitive_ = true;
    uint32_t classCount_ = 0;
    std::vector<uint32_t> classStarts_; // ascending; class k holds [start k, start k+1)
    uint8_t asciiClasses_[kAsciiCodes] = {};
    // The class of each unlowered code below 128 where no lowering can
    // change it, else kSlowClass: the capitals of a case-insensitive pattern,
    // whose lower case is the locale's to tell.
    uint8_t quickClasses_[kAsciiCodes] = {};
    std::vector<uint32_t> transitions_; // entries, [row + class]
    uint32_t startEntry_ = 0;
    // Per state and quick-class code (never 0), 1 when the state stays on
    // it: runs of them are passed over without a table step per character.
    std::vector<uint8_t> stays_; // [state * kAsciiCodes + code]

    friend class AutomatonBuilder;
};
