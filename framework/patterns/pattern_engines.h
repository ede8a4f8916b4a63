#pragma once
// The two engines that run a compiled program from one start position. The
// matcher picks one by the program header; they are also usable directly
// (a program without captures can be run by either).

#include "framework/patterns/compiled_pattern.h"
#include "framework/patterns/entered_record.h"

#include <cstdint>
#include <vector>

// Receives a capture: its number, the first and the last captured position
// (both inclusive), the text and the caller's value.
using CaptureCallback = void (*)(int32_t number, int32_t first, int32_t last, const WideChar* text,
                                 uintptr_t userValue);

// Follows every way through the program at once and answers the longest
// match. Each state enters a list at most once per position, so the lists
// never hold more entries than the program has instructions.
class StateSetSimulation {
public:
    StateSetSimulation(const CompiledPattern& pattern, const WideChar* text);

    // Length of the longest match from `start`, or -1.
    int32_t Attempt(int32_t start);

    // The first start from `from` on (then each before the text's end) whose
    // longest match is longer than 0: that length, with the start in `found`;
    // when there is none, what the attempt at the last of those starts gives
    // (0 or -1). One pass over the text serves every start: a state reached
    // at a position from two starts goes on alike from both, so it is
    // followed once, for the earlier start, and each position costs at most
    // one visit of every state.
    int32_t Search(int32_t from, int32_t& found);

private:
    struct StateList {
        int32_t* states;
        uint32_t* marks; // marks[j] == mark: state j is in the list
        int32_t count;
        uint32_t mark;
    };

    // Programs up to this size keep their lists in the object itself.
    static constexpr int32_t kInlineStates = 64;

    class ListSink;
    class SearchPass;

    void Clear(StateList& list);
    void RenumberMarks();
    static void Add(StateList& list, int32_t state);
    // One state at one position: `sink.Now(j)` for a successor at the same
    // position, `sink.Next(j)` for one at the next.
    template <typename Sink>
    void Step(int32_t state, int32_t position, uint32_t raw, uint32_t c, Sink& sink) const;

    const PatternInstruction* program_;
    const WideChar* text_;
    bool caseSensitive_;
    int32_t stateCount_;
    uint32_t lastMark_ = 0;
    std::vector<int32_t> heapStates_;
    std::vector<uint32_t> heapMarks_;
    int32_t inlineStates_[2 * kInlineStates];
    uint32_t inlineMarks_[2 * kInlineStates];
    StateList lists_[2];
};

// Tries the ways one after another, the second successor of a branch first,
// and stops at the first that reaches acceptance, reporting its captures.
// Choice points live on a heap stack, so long texts cannot exhaust the
// machine stack. A branch entered a second time at the same position is a
// dead end: either the first visit failed already or it is still running,
// which means a loop that consumes nothing. Every pair entered is remembered
// (entered_record.h), which bounds the work by the number of (position,
// branch) pairs.
class BacktrackingEngine {
public:
    BacktrackingEngine(const CompiledPattern& pattern, const WideChar* text, int32_t textLength,
                       CaptureCallback callback, uintptr_t userValue);

    // End position of the first way to acceptance from `start`, or -1.
    int32_t Attempt(int32_t start);

private:
    struct ChoicePoint {
        int32_t branch; // its second way is still to be tried
        int32_t position;
        int32_t records; // capture records made before it
    };
    struct CaptureRecord {
        int32_t position;
        int16_t number;
        uint8_t closes;
    };

    bool Step(int32_t& position, int32_t& state);
    bool EnteredBefore(int32_t position, int32_t branch);
    bool Backtrack(int32_t& position, int32_t& state);
    void ReportCaptures();
    void ForgetRows(int32_t first, int32_t last);

    const PatternInstruction* program_;
    const WideChar* text_;
    bool caseSensitive_;
    CaptureCallback callback_;
    uintptr_t userValue_;
    uint32_t branchCount_ = 0;
    std::vector<int32_t> branchNumbers_; // by instruction; -1 for all but branches
    EnteredRecord entered_;
    std::vector<ChoicePoint> choices_;
    std::vector<CaptureRecord> records_;
    std::vector<int32_t> openRecords_;
};
