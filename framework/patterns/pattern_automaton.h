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
    int32_t Attempt(const WideChar* text, int32_t start) const;

private:
    static constexpr uint16_t kDead = 0;
    static constexpr uint16_t kStart = 1;

    uint32_t ClassOf(uint32_t c) const;
    uint32_t SearchClass(uint32_t c) const;

    bool caseSensitive_ = true;
    uint32_t classCount_ = 0;
    std::vector<uint32_t> classStarts_; // ascending; class k holds [start k, start k+1)
    uint8_t asciiClasses_[128] = {};
    std::vector<uint16_t> transitions_; // [state * classCount_ + class]
    std::vector<uint8_t> accepting_;

    friend class AutomatonBuilder;
};
