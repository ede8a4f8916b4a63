#pragma once
// The pattern language for narrow text, interpreted straight from the pattern
// text by a recursive backtracking matcher: nothing is compiled or cached.
// "/" escapes, "(" ")" capture, "[" "]" sets; quantifiers "*" "+" (longest
// first), "-" (shortest first) and "?"; "/b" x y balanced runs, "/f"
// frontiers, "/1" to "/9" back-references, "$" at the end of the pattern the
// end of the text. Matching is case-sensitive.
//
// A pattern without back-references is matched with a record of the ways
// tried, one bit per text position reached and per place where the matcher
// chooses (after a quantifier or a capture mark, at most one per pattern
// character), so that no way is tried twice and the work stays within text
// length times pattern length, but for balanced runs ("/b"), which scan the
// text each time they are tried. With back-references the matcher tries
// every way, which can take exponential time (see MatchAt).
//
// A pattern that is not well formed (a final "/", "/b" without two
// characters, "/f" without a set, a set without its "]", more than 32
// captures, a ")" before any capture) matches nothing; the matcher reads
// neither past the pattern's terminating zero nor past the capture table.
//
// The matcher goes one level deeper for every quantified element and every
// capture mark on the way. A pattern that needs more than kNarrowMaxDepth
// levels is refused as a whole: the match fails and the state says so, and
// FindFirst tries no further start (a refusal of one way only would give
// wrong matches).

#include "framework/strings/tstring.h"

#include <cstdint>

constexpr int32_t kNarrowMaxCaptures = 32;
constexpr int32_t kNarrowMaxDepth = 200;
constexpr int32_t kNarrowCaptureOpen = -1; // length of a capture not closed yet

struct NarrowCapture {
    const char* start;
    int32_t length;
};

struct NarrowMatchState {
    const char* textStart;
    const char* textEnd; // just past the last character
    int32_t captureCount;
    NarrowCapture captures[kNarrowMaxCaptures];
    bool tooDeep = false; // set when the pattern needed more than kNarrowMaxDepth levels
};

// Whether the pattern has a back-reference ("/1" to "/9"), with which every
// way is tried.
bool NarrowPatternRefersBack(const char* pattern);

// Matches the zero-terminated `pattern` at `position` of the state's text;
// returns the position just past the match, or null.
//
// A pattern with a back-reference keeps the exponential worst case of
// trying every way: what a way matches then depends on the captures taken on
// the way to it, so no record of failed ways applies, and a bound on the
// work would change results. Only patterns of this program's own use
// back-references; a pattern from outside with them can take exponential time.
const char* MatchAt(NarrowMatchState& state, const char* position, const char* pattern);

// The first match of `pattern` in the zero-terminated `text`, start positions
// tried from the first character up to the text's end; `out` is empty when
// nothing matches (as it is for an empty match). One record of the ways
// tried serves every start. Back-references as for MatchAt.
void FindFirst(const char* pattern, const char* text, TString<char>& out);
