#include "framework/patterns/pattern_classes.h"
#include "framework/patterns/pattern_engines.h"

#include "framework/memory/block.h"

#include <utility>
#include <vector>

StateSetSimulation::StateSetSimulation(const CompiledPattern& pattern, const WideChar* text)
    : program_(pattern.program), text_(text), caseSensitive_(pattern.caseSensitive != 0),
      stateCount_(pattern.instructionCount) {
    int32_t* states = inlineStates_;
    uint32_t* marks = inlineMarks_;
    if (stateCount_ > kInlineStates) {
        heapStates_.resize(2 * stateCount_);
        heapMarks_.assign(2 * stateCount_, 0);
        states = heapStates_.data();
        marks = heapMarks_.data();
    } else {
        // Marks must start at 0, which Clear never hands out; the states can stay unset because
        // `count` bounds every read.
        BlockZero(marks, static_cast<int32_t>(2 * stateCount_ * sizeof(uint32_t)));
    }
    // Both lists share one block: with 65 states the arrays hold 130 entries and the second list
    // begins at 65.
    for (int32_t i = 0; i < 2; ++i)
        lists_[i] = {states + i * stateCount_, marks + i * stateCount_, 0, 0};
}

// Empties a list by giving it a mark no state carries yet.
void StateSetSimulation::Clear(StateList& list) {
    if (lastMark_ == UINT32_MAX)
        RenumberMarks();
    list.mark = ++lastMark_;
    list.count = 0;
}

// Starts the marks again from 1 once the counter is used up, keeping what
// the lists hold.
void StateSetSimulation::RenumberMarks() {
    lastMark_ = 0;
    // Attempt clears `next` while `current` still holds states, so those must be marked again or
    // they could be added twice. The lists get 1 and 2, and Clear goes on with 3.
    for (StateList& list : lists_) {
        BlockZero(list.marks, static_cast<int32_t>(stateCount_ * sizeof(uint32_t)));
        list.mark = ++lastMark_;
        for (int32_t i = 0; i < list.count; ++i)
            list.marks[list.states[i]] = list.mark;
    }
}

void StateSetSimulation::Add(StateList& list, int32_t state) {
    if (list.marks[state] == list.mark)
        return;
    list.marks[state] = list.mark;
    list.states[list.count++] = state;
}

// Steps of an attempt go into the current and the next list.
class StateSetSimulation::ListSink {
public:
    ListSink(StateList& current, StateList& next) : current_(current), next_(next) {}
    void Now(int32_t state) { Add(current_, state); }
    void Next(int32_t state) { Add(next_, state); }

private:
    StateList& current_;
    StateList& next_;
};

int32_t StateSetSimulation::Attempt(int32_t start) {
    StateList* current = &lists_[0];
    StateList* next = &lists_[1];
    Clear(*current);
    Add(*current, program_[0].next1);
    int32_t result = -1;
    for (int32_t position = start;; ++position) {
        Clear(*next);
        ListSink sink(*current, *next);
        uint32_t raw = static_cast<uint16_t>(text_[position]);
        uint32_t c = caseSensitive_ || raw == 0 ? raw : LowerCharacter(raw);
        for (int32_t k = 0; k < current->count; ++k) {
            int32_t state = current->states[k];
            if (state == 0)
                result = position - start;
            else
                Step(state, position, raw, c, sink);
        }
        if (next->count == 0)
            return result;
        std::swap(current, next);
    }
}

// One state at one position, where the text holds `raw` (`c` after
// lowering): zero-width successors join the current list, consuming ones the
// next.
template <typename Sink>
void StateSetSimulation::Step(int32_t state, int32_t position, uint32_t raw, uint32_t c,
                              Sink& sink) const {
    const PatternInstruction& instruction = program_[state];
    if (instruction.opcode == kOpBranch) {
        sink.Now(instruction.next2);
        sink.Now(instruction.next1);
        return;
    }
    if (raw == 0) {
        // At the end only the word boundary and the end of line hold.
        if ((instruction.opcode == kOpClass && instruction.operand == kWordBoundaryClass) ||
            instruction.opcode == kOpLineEnd)
            sink.Now(instruction.next1);
        return;
    }
    switch (instruction.opcode) {
    case kOpLiteral:
        if (c == static_cast<uint32_t>(instruction.operand))
            sink.Next(instruction.next1);
        break;
    case kOpAnyCharacter:
        if (raw != '\n')
            sink.Next(instruction.next1);
        break;
    case kOpClass:
        switch (TestClass(instruction.operand, text_, position)) {
        case ClassTest::Consumes:
            sink.Next(instruction.next1);
            break;
        case ClassTest::Holds:
            sink.Now(instruction.next1);
            break;
        case ClassTest::Fails:
            break;
        }
        break;
    case kOpSet:
        if (SetAccepts(program_, state, c))
            sink.Next(instruction.next1);
        break;
    case kOpLineStart:
        if (position == 0 || text_[position - 1] == '\n')
            sink.Now(instruction.next1);
        break;
    case kOpLineEnd:
        if (raw == '\n')
            sink.Now(instruction.next1);
        break;
    default: // capture and marker instructions end a way here
        break;
    }
}

// One search over every start (see Search). Each state carries the start it
// was reached from; the seeds of a position come in the order of their
// starts, and each seed is followed through the position's zero-width steps
// before the next, so a state is first reached from its earliest start.
class StateSetSimulation::SearchPass {
public:
    SearchPass(const StateSetSimulation& simulation, int32_t stateCount)
        : simulation_(simulation), visited_(stateCount, 0), added_(stateCount, 0) {
        seeds_.reserve(stateCount);
        next_.reserve(stateCount);
        stack_.reserve(stateCount);
    }

    // The first start with a match longer than 0, or -1.
    int32_t Run(int32_t from, int32_t& length) {
        const WideChar* text = simulation_.text_;
        const int32_t start = simulation_.program_[0].next1;
        for (int32_t position = from;; ++position) {
            stamp_ = static_cast<uint32_t>(position - from) + 1;
            const uint32_t raw = static_cast<uint16_t>(text[position]);
            if (best_ < 0 && (position == from || raw != 0))
                AddSeed(start, position);
            next_.clear();
            const uint32_t c = simulation_.caseSensitive_ || raw == 0 ? raw : LowerCharacter(raw);
            for (const Seed& seed : seeds_)
                if (best_ < 0 || seed.start <= best_)
                    Follow(seed, position, raw, c);
            seeds_.swap(next_);
            if (seeds_.empty() && (best_ >= 0 || raw == 0 || text[position + 1] == 0))
                break;
        }
        length = bestEnd_ - best_;
        return best_;
    }

    // A successor at the same position.
    void Now(int32_t state) {
        if (visited_[state] != stamp_) {
            visited_[state] = stamp_;
            stack_.push_back(state);
        }
    }
    // A successor at the next position, reached from the start being followed.
    void Next(int32_t state) {
        if (added_[state] != stamp_) {
            added_[state] = stamp_;
            next_.push_back({state, following_});
        }
    }

private:
    struct Seed {
        int32_t state;
        int32_t start;
    };

    // The start state of a new start, after the seeds of earlier ones.
    void AddSeed(int32_t state, int32_t start) {
        if (seeds_.empty() || added_[state] != stamp_ - 1)
            seeds_.push_back({state, start});
    }

    void Follow(const Seed& seed, int32_t position, uint32_t raw, uint32_t c) {
        following_ = seed.start;
        Now(seed.state);
        while (!stack_.empty()) {
            const int32_t state = stack_.back();
            stack_.pop_back();
            if (state == 0)
                Accept(position);
            else
                simulation_.Step(state, position, raw, c, *this);
        }
    }

    // The earliest start with a match longer than 0 wins, with its longest.
    void Accept(int32_t position) {
        if (position == following_)
            return;
        if (best_ < 0 || following_ < best_)
            best_ = following_;
        if (following_ == best_)
            bestEnd_ = position;
    }

    const StateSetSimulation& simulation_;
    std::vector<Seed> seeds_;
    std::vector<Seed> next_;
    std::vector<int32_t> stack_;
    std::vector<uint32_t> visited_; // == stamp_: reached at this position
    std::vector<uint32_t> added_;   // == stamp_: a seed of the next position
    uint32_t stamp_ = 0;
    int32_t following_ = 0;
    int32_t best_ = -1;
    int32_t bestEnd_ = 0;
};

int32_t StateSetSimulation::Search(int32_t from, int32_t& found) {
    int32_t length = 0;
    const int32_t start = SearchPass(*this, stateCount_).Run(from, length);
    if (start >= 0) {
        found = start;
        return length;
    }
    int32_t last = from;
    while (text_[last] != 0 && text_[last + 1] != 0)
        ++last;
    return Attempt(last);
}
