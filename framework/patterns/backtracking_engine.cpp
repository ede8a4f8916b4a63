#include "framework/patterns/pattern_classes.h"
#include "framework/patterns/pattern_engines.h"

namespace {

// Largest bit table of entered (position, state) pairs: 4 MiB.
constexpr uint64_t kEnteredTableBits = uint64_t{1} << 25;

} // namespace

BacktrackingEngine::BacktrackingEngine(const CompiledPattern& pattern, const WideChar* text,
                                       int32_t textLength, CaptureCallback callback,
                                       uintptr_t userValue)
    : program_(pattern.program), instructionCount_(pattern.instructionCount), text_(text),
      caseSensitive_(pattern.caseSensitive != 0), callback_(callback), userValue_(userValue) {
    uint64_t bits = (static_cast<uint64_t>(textLength) + 1) * instructionCount_;
    if (bits <= kEnteredTableBits)
        entered_.assign(static_cast<size_t>((bits + 31) / 32), 0);
}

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
    if (!entered_.empty()) {
        uint32_t bit = static_cast<uint32_t>(position) * instructionCount_ + branch;
        uint32_t& word = entered_[bit >> 5];
        uint32_t mask = 1u << (bit & 31);
        bool before = (word & mask) != 0;
        word |= mask;
        return before;
    }
    // Without the table only a loop that consumes nothing is cut. Every loop
    // goes back through the second successor of a repetition's branch, which
    // is tried first, so the branch is still on the stack at the same
    // position when the loop comes round. Positions on the stack never
    // decrease.
    for (auto it = choices_.rbegin(); it != choices_.rend() && it->position == position; ++it)
        if (it->branch == branch)
            return true;
    return false;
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
// entered, though they did not fail. They lie in the rows from the start to
// the end of the match, so those rows are cleared for later attempts.
void BacktrackingEngine::ForgetRows(int32_t first, int32_t last) {
    if (entered_.empty())
        return;
    uint32_t bit = static_cast<uint32_t>(first) * instructionCount_;
    uint32_t end = (static_cast<uint32_t>(last) + 1) * instructionCount_;
    for (; bit < end && (bit & 31) != 0; ++bit)
        entered_[bit >> 5] &= ~(1u << (bit & 31));
    for (; bit + 32 <= end; bit += 32)
        entered_[bit >> 5] = 0;
    for (; bit < end; ++bit)
        entered_[bit >> 5] &= ~(1u << (bit & 31));
}
