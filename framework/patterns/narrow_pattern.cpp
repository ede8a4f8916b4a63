#include "framework/patterns/narrow_pattern.h"

#include "framework/patterns/entered_record.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr char kEscape = '/';

unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

// "/" and `letter` as a set item or an element: a class for d, l, s and w
// (upper case for the complement), the character itself otherwise.
bool MatchesEscape(unsigned char c, char letter) {
    bool taken;
    switch (letter | 0x20) {
    case 'd':
        taken = std::isdigit(c) != 0;
        break;
    case 'l':
        taken = std::isalpha(c) != 0;
        break;
    case 's':
        taken = c == ' ' || c == '\t';
        break;
    case 'w':
        taken = std::isalnum(c) != 0;
        break;
    default:
        return c == Byte(letter);
    }
    bool complement = letter >= 'A' && letter <= 'Z';
    return taken != complement;
}

// The position just past the "]" of the set that starts at `set` ("["), or
// null when the pattern ends first. The first character after "[" or "[^"
// is an item even when it is "]".
const char* SetEnd(const char* set) {
    const char* p = set + 1;
    if (*p == '^')
        ++p;
    do {
        if (*p == 0)
            return nullptr;
        if (*p++ == kEscape) {
            if (*p == 0)
                return nullptr;
            ++p;
        }
    } while (*p != ']');
    return p + 1;
}

bool InSet(unsigned char c, const char* set, const char* end) {
    const char* close = end - 1;
    const char* p = set + 1;
    bool negated = *p == '^';
    if (negated)
        ++p;
    for (; p < close; ++p) {
        if (*p == kEscape) {
            ++p;
            if (MatchesEscape(c, *p))
                return !negated;
        } else if (p[1] == '-' && p + 2 < close) {
            if (Byte(p[0]) <= c && c <= Byte(p[2]))
                return !negated;
            p += 2;
        } else if (Byte(*p) == c) {
            return !negated;
        }
    }
    return negated;
}

// End of the single-character element at `element`, or null when it is cut
// off by the end of the pattern.
const char* ElementEnd(const char* element) {
    if (*element == kEscape)
        return element[1] == 0 ? nullptr : element + 2;
    if (*element == '[')
        return SetEnd(element);
    return element + 1;
}

// The ways a search has tried. Without back-references the result of
// matching the rest of a pattern at a position depends on the two alone
// (which captures are open follows from the pattern), so a way entered a
// second time is one that failed before and is not tried again: every pair
// of a position and a pattern place is tried at most once.
//
// The places recorded are the rest of the pattern after a quantifier or a
// capture mark and the repetitions of a quantified element; each takes a
// number when it is first entered, so the record has one row of bits per
// text position with one bit per such place, at most one per pattern
// character.
class TriedWays {
public:
    // A search reaches the text positions from `origin` to `end`.
    TriedWays(const char* origin, const char* end, const char* pattern)
        : origin_(origin), pattern_(pattern) {
        if (NarrowPatternRefersBack(pattern))
            return;
        const size_t length = std::strlen(pattern);
        numbers_.assign(2 * (length + 1), kNone);
        record_.emplace(static_cast<uint32_t>(end - origin) + 1, PlacesAtMost(pattern, length));
    }

    // The rest of the pattern from `rest` at `p`.
    bool RestTriedBefore(const char* p, const char* rest) { return Tried(p, rest, 0); }
    // The repetition of the element at `element` from `p` on.
    bool RepetitionTriedBefore(const char* p, const char* element) { return Tried(p, element, 1); }
    // Positions before `p` are not reached again.
    void DropBefore(const char* p) {
        if (record_)
            record_->DropBefore(static_cast<uint32_t>(p - origin_));
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Each quantifier gives at most two places (its rest and, but for "?",
    // its element's repetitions) and each capture mark one; a quantified
    // element takes two characters at least.
    static uint32_t PlacesAtMost(const char* pattern, size_t length) {
        size_t places = 0;
        for (const char* p = pattern; *p != 0; ++p) {
            switch (*p) {
            case '*':
            case '+':
            case '-':
                places += 2;
                break;
            case '?':
            case '(':
            case ')':
                places += 1;
                break;
            default:
                break;
            }
        }
        return static_cast<uint32_t>(places < length ? places : length);
    }

    bool Tried(const char* p, const char* place, uint32_t kind) {
        if (!record_)
            return false;
        uint32_t& number = numbers_[2 * static_cast<size_t>(place - pattern_) + kind];
        if (number == kNone)
            number = nextNumber_++;
        return record_->Enter(static_cast<uint32_t>(p - origin_), number);
    }

    const char* origin_;
    const char* pattern_;
    std::vector<uint32_t> numbers_; // by pattern place and kind, kNone until entered
    uint32_t nextNumber_ = 0;
    std::optional<EnteredRecord> record_;
};

class Matcher {
public:
    Matcher(NarrowMatchState& state, TriedWays& tried) : state_(state), tried_(tried) {}

    const char* Match(const char* p, const char* pattern);

private:
    // One level deeper for the rest of the pattern; null once the limit is
    // passed, for this way and every other, and for a way tried before.
    const char* Deeper(const char* p, const char* pattern);

    bool Single(const char* p, const char* element, const char* end) const;
    const char* OpenCapture(const char* p, const char* rest);
    const char* CloseCapture(const char* p, const char* rest);
    const char* Balanced(const char* p, char open, char close) const;
    bool Frontier(const char* p, const char* set, const char* end) const;
    const char* BackReference(const char* p, int32_t index) const;
    const char* LongestFirst(const char* p, const char* element, const char* end);
    const char* ShortestFirst(const char* p, const char* element, const char* end);

    NarrowMatchState& state_;
    TriedWays& tried_;
    int32_t depth_ = 0;
};

const char* Matcher::Deeper(const char* p, const char* pattern) {
    if (tried_.RestTriedBefore(p, pattern))
        return nullptr;
    if (state_.tooDeep || depth_ == kNarrowMaxDepth) {
        state_.tooDeep = true;
        return nullptr;
    }
    ++depth_;
    const char* matched = Match(p, pattern);
    --depth_;
    return matched;
}

const char* Matcher::Match(const char* p, const char* pattern) {
    for (;;) {
        char c = *pattern;
        if (c == 0)
            return p;
        if (c == '$' && pattern[1] == 0)
            return p == state_.textEnd ? p : nullptr;
        if (c == '(')
            return OpenCapture(p, pattern + 1);
        if (c == ')')
            return CloseCapture(p, pattern + 1);
        if (c == kEscape) {
            char letter = pattern[1];
            if (letter == 'b') {
                if (pattern[2] == 0 || pattern[3] == 0)
                    return nullptr;
                p = Balanced(p, pattern[2], pattern[3]);
                if (!p)
                    return nullptr;
                pattern += 4;
                continue;
            }
            if (letter == 'f') {
                const char* set = pattern + 2;
                const char* end = *set == '[' ? SetEnd(set) : nullptr;
                if (!end || !Frontier(p, set, end))
                    return nullptr;
                pattern = end;
                continue;
            }
            if (letter >= '1' && letter <= '9') {
                p = BackReference(p, letter - '1');
                if (!p)
                    return nullptr;
                pattern += 2;
                continue;
            }
        }
        const char* end = ElementEnd(pattern);
        if (!end)
            return nullptr;
        switch (*end) {
        case '*':
            return LongestFirst(p, pattern, end);
        case '+':
            return Single(p, pattern, end) ? LongestFirst(p + 1, pattern, end) : nullptr;
        case '-':
            return ShortestFirst(p, pattern, end);
        case '?':
            if (Single(p, pattern, end))
                if (const char* matched = Deeper(p + 1, end + 1))
                    return matched;
            // The way without the character is recorded like the one with
            // it: a chain of "?" entered again stops here at once.
            if (state_.tooDeep || tried_.RestTriedBefore(p, end + 1))
                return nullptr;
            pattern = end + 1;
            continue;
        default:
            if (!Single(p, pattern, end))
                return nullptr;
            ++p;
            pattern = end;
        }
    }
}

bool Matcher::Single(const char* p, const char* element, const char* end) const {
    if (p >= state_.textEnd)
        return false;
    unsigned char c = Byte(*p);
    switch (*element) {
    case '.':
        return true;
    case kEscape:
        return MatchesEscape(c, element[1]);
    case '[':
        return InSet(c, element, end);
    default:
        return Byte(*element) == c;
    }
}

const char* Matcher::OpenCapture(const char* p, const char* rest) {
    if (state_.captureCount == kNarrowMaxCaptures)
        return nullptr;
    state_.captures[state_.captureCount++] = {p, kNarrowCaptureOpen};
    const char* matched = Deeper(p, rest);
    if (!matched)
        --state_.captureCount;
    return matched;
}

// Closes the innermost open capture, or capture 0 when none is open.
const char* Matcher::CloseCapture(const char* p, const char* rest) {
    if (state_.captureCount == 0)
        return nullptr;
    int32_t index = state_.captureCount - 1;
    while (index > 0 && state_.captures[index].length != kNarrowCaptureOpen)
        --index;
    NarrowCapture& capture = state_.captures[index];
    int32_t before = capture.length;
    capture.length = static_cast<int32_t>(p - capture.start);
    const char* matched = Deeper(p, rest);
    if (!matched)
        capture.length = before;
    return matched;
}

const char* Matcher::Balanced(const char* p, char open, char close) const {
    if (p >= state_.textEnd || *p != open)
        return nullptr;
    int32_t depth = 1;
    while (++p < state_.textEnd) {
        if (*p == close) {
            if (--depth == 0)
                return p + 1;
        } else if (*p == open) {
            ++depth;
        }
    }
    return nullptr;
}

bool Matcher::Frontier(const char* p, const char* set, const char* end) const {
    unsigned char before = p == state_.textStart ? 0 : Byte(p[-1]);
    unsigned char at = p == state_.textEnd ? 0 : Byte(*p);
    return !InSet(before, set, end) && InSet(at, set, end);
}

// A reference to a capture that does not exist or is still open falls back
// to capture 0; when that is not closed either, nothing matches.
const char* Matcher::BackReference(const char* p, int32_t index) const {
    auto closed = [this](int32_t i) {
        return i < state_.captureCount && state_.captures[i].length != kNarrowCaptureOpen;
    };
    if (!closed(index))
        index = 0;
    if (!closed(index))
        return nullptr;
    const NarrowCapture& capture = state_.captures[index];
    if (state_.textEnd - p < capture.length ||
        std::memcmp(capture.start, p, static_cast<size_t>(capture.length)) != 0)
        return nullptr;
    return p + capture.length;
}

// The run ends where the element no longer matches, or where a repetition of
// it was tried before: from there on every longer run has failed already.
const char* Matcher::LongestFirst(const char* p, const char* element, const char* end) {
    int32_t run = 0;
    for (;; ++run) {
        if (tried_.RepetitionTriedBefore(p + run, element)) {
            --run;
            break;
        }
        if (!Single(p + run, element, end))
            break;
    }
    for (; run >= 0 && !state_.tooDeep; --run)
        if (const char* matched = Deeper(p + run, end + 1))
            return matched;
    return nullptr;
}

const char* Matcher::ShortestFirst(const char* p, const char* element, const char* end) {
    for (;;) {
        if (tried_.RepetitionTriedBefore(p, element))
            return nullptr;
        if (const char* matched = Deeper(p, end + 1))
            return matched;
        if (state_.tooDeep || !Single(p, element, end))
            return nullptr;
        ++p;
    }
}

} // namespace

namespace {

const char* MatchWith(TriedWays& tried, NarrowMatchState& state, const char* position,
                      const char* pattern) {
    state.tooDeep = false;
    return Matcher(state, tried).Match(position, pattern);
}

} // namespace

// Inside a set such an escape is a character, which counts here too.
bool NarrowPatternRefersBack(const char* pattern) {
    for (const char* p = pattern; *p != 0; ++p) {
        if (*p != kEscape)
            continue;
        if (p[1] >= '1' && p[1] <= '9')
            return true;
        if (p[1] == 0)
            return false;
        ++p;
    }
    return false;
}

const char* MatchAt(NarrowMatchState& state, const char* position, const char* pattern) {
    TriedWays tried(position, state.textEnd, pattern);
    return MatchWith(tried, state, position, pattern);
}

void FindFirst(const char* pattern, const char* text, TString<char>& out) {
    out.Clear();
    if (!pattern || !text)
        return;
    NarrowMatchState state;
    state.textStart = text;
    state.textEnd = text + std::strlen(text);
    // The ways tried from one start are the same from every other.
    TriedWays tried(text, state.textEnd, pattern);
    for (const char* start = text;; ++start) {
        tried.DropBefore(start);
        state.captureCount = 0;
        if (const char* end = MatchWith(tried, state, start, pattern)) {
            out = TString<char>(start, static_cast<int32_t>(end - start));
            return;
        }
        if (state.tooDeep || start == state.textEnd)
            return;
    }
}
