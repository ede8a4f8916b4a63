#include "framework/patterns/pattern_matcher.h"

#include "framework/strings/tstring.h"

namespace {

bool IsSearchMode(int32_t mode) {
    return mode == FirstMatch || mode == AnchoredMatch || mode == AllMatches;
}

// The attempts of one MatchPattern call. `Engine::Attempt` gives the length
// of a match from a start, or -1.
template <typename Engine> class ModeRunner {
public:
    ModeRunner(Engine& engine, const WideChar* text, CaptureCallback callback, uintptr_t userValue,
               bool reportsWholeMatch)
        : engine_(engine), text_(text), userValue_(userValue),
          callback_(reportsWholeMatch ? callback : nullptr) {}

    int32_t Run(int32_t mode, int32_t& position) {
        if (mode == FirstMatch)
            return First(position);
        if (mode == AllMatches)
            return All(position);
        return engine_.Attempt(0);
    }

private:
    // Start positions 0 up to the last character (0 alone for an empty text).
    int32_t First(int32_t& position) {
        for (int32_t start = 0;; ++start) {
            int32_t result = engine_.Attempt(start);
            if (result > 0) {
                position = start;
                ReportWhole(start, result);
                return result;
            }
            if (text_[start] == 0 || text_[start + 1] == 0)
                return result;
        }
    }

    // Each match moves the start past it, anything else by one, while the
    // start is before the end (one attempt at least).
    int32_t All(int32_t& position) {
        int32_t first = -1;
        int32_t start = 0;
        do {
            int32_t result = engine_.Attempt(start);
            if (result > 0) {
                ReportWhole(start, result);
                if (first < 0) {
                    first = result;
                    position = start;
                }
                start += result;
            } else if (text_[start] == 0) {
                break;
            } else {
                ++start;
            }
        } while (text_[start] != 0);
        return first;
    }

    // A pattern without captures reports a match as capture 0.
    void ReportWhole(int32_t start, int32_t length) {
        if (callback_)
            callback_(0, start, start + length - 1, text_, userValue_);
    }

    Engine& engine_;
    const WideChar* text_;
    uintptr_t userValue_;
    CaptureCallback callback_;
};

// The backtracking engine answers an end position; the modes want lengths.
class CaptureAttempts {
public:
    explicit CaptureAttempts(BacktrackingEngine& engine) : engine_(engine) {}
    int32_t Attempt(int32_t start) {
        int32_t end = engine_.Attempt(start);
        return end < 0 ? -1 : end - start;
    }

private:
    BacktrackingEngine& engine_;
};

class AutomatonAttempts {
public:
    AutomatonAttempts(const PatternAutomaton& automaton, const WideChar* text)
        : automaton_(automaton), text_(text) {}
    int32_t Attempt(int32_t start) { return automaton_.Attempt(text_, start); }

private:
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
            BacktrackingEngine engine(*pattern, text, callback, userValue);
            CaptureAttempts attempts(engine);
            result = ModeRunner<CaptureAttempts>(attempts, text, callback, userValue, false)
                         .Run(mode, start);
        } else if (pattern->automaton) {
            AutomatonAttempts attempts(*pattern->automaton, text);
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
