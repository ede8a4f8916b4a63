#include "framework/patterns/pattern_matcher.h"

#include "framework/strings/tstring.h"

namespace {

bool IsSearchMode(int32_t mode) {
    return mode == FirstMatch || mode == AnchoredMatch || mode == AllMatches;
}

// The attempts of one MatchPattern call. `Engine::Attempt` gives the length
// of a match from a start, or -1; `Engine::Search` the first start from a
// position on with a match longer than 0 (see StateSetSimulation::Search).
template <typename Engine> class ModeRunner {
public:
    ModeRunner(Engine& engine, const WideChar* text, CaptureCallback callback, uintptr_t userValue,
               bool reportsWholeMatch)
        : engine_(engine), text_(text), userValue_(userValue),
          callback_(reportsWholeMatch ? callback : nullptr) {}

    // Only a match longer than 0 found by First or All writes `position`, so the caller must
    // preset it.
    int32_t Run(int32_t mode, int32_t& position) {
        if (mode == FirstMatch)
            return First(position);
        if (mode == AllMatches)
            return All(position);
        // Can answer 0 for an empty match; `position` keeps the caller's value.
        return engine_.Attempt(0);
    }

private:
    // Start positions 0 up to the last character (0 alone for an empty text).
    int32_t First(int32_t& position) {
        int32_t start = 0;
        int32_t result = engine_.Search(0, start);
        if (result > 0) {
            position = start;
            ReportWhole(start, result);
        }
        return result;
    }

    // Each match moves the search past it, while the search starts before
    // the end (one attempt at least).
    int32_t All(int32_t& position) {
        int32_t first = -1;
        int32_t from = 0;
        do {
            int32_t start = 0;
            int32_t result = engine_.Search(from, start);
            if (result <= 0)
                break;
            ReportWhole(start, result);
            if (first < 0) {
                first = result;
                position = start;
            }
            from = start + result;
        } while (text_[from] != 0);
        return first;
    }

    // A pattern without captures reports a match as capture 0.
    void ReportWhole(int32_t start, int32_t length) {
        // The last position is inclusive: start 3 with length 2 reports 3 and 4.
        if (callback_)
            callback_(0, start, start + length - 1, text_, userValue_);
    }

    Engine& engine_;
    const WideChar* text_;
    uintptr_t userValue_;
    CaptureCallback callback_;
};

bool IsLastStart(const WideChar* text, int32_t start) {
    return text[start] == 0 || text[start + 1] == 0;
}

// The backtracking engine answers an end position; the modes want lengths.
// Its record of entered branches already serves every start, so a search
// tries them one by one.
class CaptureAttempts {
public:
    CaptureAttempts(BacktrackingEngine& engine, const WideChar* text)
        : engine_(engine), text_(text) {}
    int32_t Attempt(int32_t start) {
        int32_t end = engine_.Attempt(start);
        return end < 0 ? -1 : end - start;
    }
    int32_t Search(int32_t from, int32_t& found) {
        for (int32_t start = from;; ++start) {
            int32_t result = Attempt(start);
            if (result > 0)
                found = start;
            if (result > 0 || IsLastStart(text_, start))
                return result;
        }
    }

private:
    BacktrackingEngine& engine_;
    const WideChar* text_;
};

// The automaton tries start after start while that stays within a few
// characters per start; once attempts run on far past their starts (which
// would make the search quadratic in the text), the simulation's one-pass
// search takes over from the next start.
class AutomatonAttempts {
public:
    AutomatonAttempts(const CompiledPattern& pattern, const WideChar* text)
        : pattern_(pattern), automaton_(*pattern.automaton), text_(text) {}
    int32_t Attempt(int32_t start) { return automaton_.Attempt(text_, start); }
    int32_t Search(int32_t from, int32_t& found) {
        int32_t allowance = kFreeCharacters;
        for (int32_t start = from;; ++start) {
            int32_t examined = 0;
            int32_t result = automaton_.Attempt(text_, start, examined);
            if (result > 0)
                found = start;
            if (result > 0 || IsLastStart(text_, start))
                return result;
            allowance += kCharactersPerStart - examined;
            if (allowance < 0)
                return StateSetSimulation(pattern_, text_).Search(start + 1, found);
        }
    }

private:
    static constexpr int32_t kFreeCharacters = 16;
    static constexpr int32_t kCharactersPerStart = 4;

    const CompiledPattern& pattern_;
    const PatternAutomaton& automaton_;
    const WideChar* text_;
};

} // namespace

int32_t MatchPattern(CaptureCallback callback, const PatternHandle& handle, int32_t* position,
                     const WideChar* text, int32_t mode, uintptr_t userValue) {
    const CompiledPattern* pattern = handle.Get();
    if (!pattern)
        return -1;
    int32_t start = 0;
    int32_t result = -1;
    if (pattern->valid && text && IsSearchMode(mode)) {
        if (pattern->HasCaptures()) {
            BacktrackingEngine engine(*pattern, text, TextLength(text), callback, userValue);
            CaptureAttempts attempts(engine, text);
            result = ModeRunner<CaptureAttempts>(attempts, text, callback, userValue, false)
                         .Run(mode, start);
        } else if (pattern->automaton) {
            AutomatonAttempts attempts(*pattern, text);
            result = ModeRunner<AutomatonAttempts>(attempts, text, callback, userValue, true)
                         .Run(mode, start);
        } else {
            StateSetSimulation engine(*pattern, text);
            result = ModeRunner<StateSetSimulation>(engine, text, callback, userValue, true)
                         .Run(mode, start);
        }
    }
    if (position)
        *position = start;
    return result;
}
