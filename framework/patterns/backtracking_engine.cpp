#include "framework/patterns/pattern_classes.h"
#include "framework/patterns/pattern_engines.h"

namespace {

// Each branch instruction's number among the branches; -1 for the others.
std::vector<int32_t> NumberBranches(const CompiledPattern& pattern, uint32_t& branches) {
    std::vector<int32_t> numbers(static_cast<size_t>(pattern.instructionCount), -1);
    branches = 0;
    for (int32_t i = 0; i < pattern.instructionCount; ++i)
        if (pattern.program[i].opcode == kOpBranch)
            numbers[static_cast<size_t>(i)] = static_cast<int32_t>(branches++);
    return numbers;
}

} // namespace

BacktrackingEngine::BacktrackingEngine(const CompiledPattern& pattern, const WideChar* text,
                                       int32_t textLength, CaptureCallback callback,
                                       uintptr_t userValue)
    : program_(pattern.program), text_(text), caseSensitive_(pattern.caseSensitive != 0),
      callback_(callback), userValue_(userValue),
      branchNumbers_(NumberBranches(pattern, branchCount_)),
      entered_(static_cast<uint32_t>(textLength) + 1, branchCount_) {}

int32_t BacktrackingEngine::Attempt(int32_t start) {
    choices_.clear();
    records_.clear();
    int32_t position = start;
    int32_t state = program_[0].next1;
    for (;;) {
        const PatternInstruction& instruction = program_[state];
        if (instruction.opcode == kOpBranch && instruction.next1 == 0) {
            ReportCaptures();
            ForgetRows(start, position);
            return position;
        }
        if (!Step(position, state) && !Backtrack(position, state))
            return -1;
    }
}

// Runs the instruction at `state`; false when this way fails there.
bool BacktrackingEngine::Step(int32_t& position, int32_t& state) {
    const PatternInstruction& instruction = program_[state];
    uint32_t raw = static_cast<uint16_t>(text_[position]);
    uint32_t c = caseSensitive_ ? raw : LowerCharacter(raw);
    switch (instruction.opcode) {
    case kOpBranch:
        if (EnteredBefore(position, state))
            return false;
        if (instruction.next1 != instruction.next2)
            choices_.push_back({state, position, static_cast<int32_t>(records_.size())});
        state = instruction.next2;
        return true;
    case kOpAnyCharacter:
        if (raw == 0 || raw == '\n')
            return false;
        break;
    case kOpLiteral:
        if (raw == 0 || c != static_cast<uint32_t>(instruction.operand))
            return false;
        break;
    case kOpClass:
        switch (TestClass(instruction.operand, text_, position)) {
        case ClassTest::Fails:
            return false;
        case ClassTest::Holds:
            state = instruction.next1;
            return true;
        case ClassTest::Consumes:
            break;
        }
        break;
    case kOpSet:
        if (raw == 0 || !SetAccepts(program_, state, c))
            return false;
        break;
    case kOpLineStart:
        if (position != 0 && text_[position - 1] != '\n')
            return false;
        state = instruction.next1;
        return true;
    case kOpLineEnd:
        if (raw != '\n' && raw != 0)
            return false;
        state = instruction.next1;
        return true;
    case kOpCaptureOpen:
    case kOpCaptureClose: {
        bool closes = instruction.opcode == kOpCaptureClose;
        records_.push_back(
            {closes ? position - 1 : position, static_cast<int16_t>(instruction.operand), closes});
        state = instruction.next1;
        return true;
    }
    default: // the marker instructions are passed through
        state = instruction.next1;
        return true;
    }
    ++position;
    state = instruction.next1;
    return true;
}

bool BacktrackingEngine::EnteredBefore(int32_t position, int32_t branch) {
    return entered_.Enter(static_cast<uint32_t>(position),
                          static_cast<uint32_t>(branchNumbers_[static_cast<size_t>(branch)]));
}

// Resumes the most recent branch on its second way.
bool BacktrackingEngine::Backtrack(int32_t& position, int32_t& state) {
    if (choices_.empty())
        return false;
    const ChoicePoint& choice = choices_.back();
    records_.resize(choice.records);
    position = choice.position;
    state = program_[choice.branch].next1;
    choices_.pop_back();
    return true;
}

// Pairs each close record with the latest open one, in the order the records
// were made, and reports the captures that are not empty.
void BacktrackingEngine::ReportCaptures() {
    if (!callback_)
        return;
    openRecords_.clear();
    for (size_t i = 0; i < records_.size(); ++i) {
        const CaptureRecord& record = records_[i];
        if (!record.closes) {
            openRecords_.push_back(static_cast<int32_t>(i));
            continue;
        }
        if (openRecords_.empty())
            continue;
        const CaptureRecord& open = records_[openRecords_.back()];
        openRecords_.pop_back();
        if (record.position >= open.position)
            callback_(open.number, open.position, record.position, text_, userValue_);
    }
}

// After an acceptance the branches of the accepting way stay marked as
// entered, though they did not fail. They lie at the positions from the start
// to the end of the match, which are forgotten for later attempts.
void BacktrackingEngine::ForgetRows(int32_t first, int32_t last) {
    entered_.Forget(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
}
