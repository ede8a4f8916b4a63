/*
 * Runs a pattern by advancing a set of program states through the text one character at a time.
 * Attempt works through the current list while Step puts zero-width successors back into that list
 * and consuming ones into the next; then the two swap. Marks keep a state from entering a list
 * twice, so loops that consume nothing come to an end. State 0 means acceptance, and its
 * instruction only supplies the first state to run.
 */
#include "framework/patterns/pattern_classes.h"
#include "framework/patterns/pattern_engines.h"

#include "framework/memory/block.h"

#include <utility>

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

int32_t StateSetSimulation::Attempt(int32_t start) {
    StateList* current = &lists_[0];
    StateList* next = &lists_[1];
    Clear(*current);
    Add(*current, program_[0].next1);
    int32_t result = -1;
    for (int32_t position = start;; ++position) {
        Clear(*next);
        uint32_t raw = static_cast<uint16_t>(text_[position]);
        uint32_t c = caseSensitive_ || raw == 0 ? raw : LowerCharacter(raw);
        // Step may append to `current`, so `count` is read afresh and the new states run at this
        // same position.
        for (int32_t k = 0; k < current->count; ++k) {
            int32_t state = current->states[k];
            // Later positions overwrite earlier ones, so the longest match stays: from start 2,
            // acceptance at 3 and then 5 leaves 3.
            if (state == 0)
                result = position - start;
            else
                Step(state, position, raw, c, *current, *next);
        }
        // At the terminator Step adds nothing to `next`, so the loop ends here before reading past
        // the text.
        if (next->count == 0)
            return result;
        std::swap(current, next);
    }
}

// One state at one position, where the text holds `raw` (`c` after
// lowering): zero-width successors join the current list, consuming ones the
// next.
void StateSetSimulation::Step(int32_t state, int32_t position, uint32_t raw, uint32_t c,
                              StateList& current, StateList& next) const {
    const PatternInstruction& instruction = program_[state];
    if (instruction.opcode == kOpBranch) {
        Add(current, instruction.next2);
        Add(current, instruction.next1);
        return;
    }
    // Returning here keeps sets and the any-character instruction from consuming the terminator.
    if (raw == 0) {
        // At the end only the word boundary and the end of line hold.
        if ((instruction.opcode == kOpClass && instruction.operand == kWordBoundaryClass) ||
            instruction.opcode == kOpLineEnd)
            Add(current, instruction.next1);
        return;
    }
    switch (instruction.opcode) {
    case kOpLiteral:
        if (c == static_cast<uint32_t>(instruction.operand))
            Add(next, instruction.next1);
        break;
    case kOpAnyCharacter:
        if (raw != '\n')
            Add(next, instruction.next1);
        break;
    case kOpClass:
        switch (TestClass(instruction.operand, text_, position)) {
        case ClassTest::Consumes:
            Add(next, instruction.next1);
            break;
        case ClassTest::Holds:
            Add(current, instruction.next1);
            break;
        case ClassTest::Fails:
            break;
        }
        break;
    case kOpSet:
        if (SetAccepts(program_, state, c))
            Add(next, instruction.next1);
        break;
    case kOpLineStart:
        // Testing for position 0 first avoids reading before the text.
        if (position == 0 || text_[position - 1] == '\n')
            Add(current, instruction.next1);
        break;
    case kOpLineEnd:
        if (raw == '\n')
            Add(current, instruction.next1);
        break;
    default: // capture and marker instructions end a way here
        break;
    }
}
