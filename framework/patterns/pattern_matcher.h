#pragma once
// Runs a compiled wide pattern over a zero-terminated text in one of three
// modes. Patterns without captures are run by the state-set simulation
// (longest match from a start), patterns with captures by the backtracking
// engine, which reports the captures of every way that reaches acceptance.

#include "framework/patterns/compiled_pattern.h"
#include "framework/patterns/pattern_engines.h"

#include <cstdint>

enum PatternMatchMode : int32_t {
    // Start positions 0, 1, ... up to the last character; the first match
    // longer than 0 wins.
    FirstMatch = 0,
    // One attempt at position 0.
    AnchoredMatch = 2,
    // Every match from left to right, each search going on after the last.
    AllMatches = 3,
};

// Returns the length of the match (0 for an empty one) or -1, and its start
// in `position` (0 when nothing matched). A null handle gives -1 and leaves
// `position` alone; an invalid pattern, a null text or an unknown mode give -1
// and position 0. `callback` and `position` may be null.
int32_t MatchPattern(CaptureCallback callback, const PatternHandle& handle, int32_t* position,
                     const WideChar* text, int32_t mode, uintptr_t userValue);
