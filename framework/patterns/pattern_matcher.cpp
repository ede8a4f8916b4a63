#include "framework/patterns/pattern_matcher.h"

namespace {

bool IsSearchMode(int32_t mode) {
    return mode == FirstMatch || mode == AnchoredMatch || mode == AllMatches;
}

int32_t TextLength(const WideChar* text) {
    int32_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// The attempts of one MatchPattern call. `Engine::Attempt` gives the length
// of a match from a start, or -1.
template <typename Engine> class ModeRunner {
public:
    ModeRunner(Engine& engine, const WideChar* text, int32_t length, CaptureCallback callback,
               uintptr_t userValue, bool reportsWholeMatch)
        : engine_(engine), text_(text), length_(length), userValue_(userValue),
          callback_(reportsWholeMatch ? callback : nullptr) {}

    int32_t Run(int32_t mode, int32_t& position) {
        if (mode == FirstMatch)
            return First(position);
        if (mode == AllMatches)
            return All(position);
        return engine_.Attempt(0);
    }

private:
    int32_t First(int32_t& position) {
        int32_t last = length_ == 0 ? 0 : length_ - 1;
        int32_t result = -1;
        for (int32_t start = 0; start <= last; ++start) {
            result = engine_.Attempt(start);
            if (result > 0) {
                position = start;
                ReportWhole(start, result);
                return result;
            }
        }
        return result;
    }

    int32_t All(int32_t& position) {
        int32_t first = -1;
        int32_t start = 0;
        do {
            int32_t result = engine_.Attempt(start);
            if (result <= 0) {
                ++start;
                continue;
            }
            ReportWhole(start, result);
            if (first < 0) {
                first = result;
                position = start;
            }
            start += result;
        } while (start < length_);
        return first;
    }

    // A pattern without captures reports a match as capture 0.
    void ReportWhole(int32_t start, int32_t length) {
        if (callback_)
            callback_(0, start, start + length - 1, text_, userValue_);
    }

    Engine& engine_;
    const WideChar* text_;
    int32_t length_;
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

} // namespace

int32_t MatchPattern(CaptureCallback callback, const PatternHandle& handle, int32_t* position,
                     const WideChar* text, int32_t mode, uintptr_t userValue) {
    const CompiledPattern* pattern = handle.Get();
    if (!pattern)
        return -1;
    int32_t start = 0;
    int32_t result = -1;
    if (pattern->valid && text && IsSearchMode(mode)) {
        int32_t length = TextLength(text);
        if (pattern->HasCaptures()) {
            BacktrackingEngine engine(*pattern, text, length, callback, userValue);
            CaptureAttempts attempts(engine);
            result = ModeRunner<CaptureAttempts>(attempts, text, length, callback, userValue, false)
                         .Run(mode, start);
        } else {
            StateSetSimulation engine(*pattern, text);
            result = ModeRunner<StateSetSimulation>(engine, text, length, callback, userValue, true)
                         .Run(mode, start);
        }
    }
    if (position)
        *position = start;
    return result;
}
