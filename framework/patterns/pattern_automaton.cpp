/*
 * Turns a pattern program into a table of transitions and matches texts with it.
 * PatternAutomaton::Build hands an empty automaton to AutomatonBuilder, which checks that the
 * program is covered, groups characters into classes, follows sets of program states until no new
 * set appears, and last packs the targets into entries. A program that is not covered, or that
 * passes a limit, yields null. Attempt then walks a text from startEntry_ until the dead entry or
 * the terminating zero, changing nothing in the automaton.
 */
#include "framework/patterns/pattern_automaton.h"

#include "framework/patterns/compiled_pattern.h"
#include "framework/patterns/pattern_classes.h"

#include <algorithm>

namespace {

constexpr size_t kMaxClasses = 64; // the share pattern needs 20
constexpr size_t kMaxStates = 64;  // and 7
constexpr uint32_t kUnitLimit = 0x10000;

} // namespace

// Subset construction over the program's consuming states.
class AutomatonBuilder {
public:
    AutomatonBuilder(const CompiledPattern& pattern, PatternAutomaton& automaton)
        : program_(pattern.program), count_(pattern.instructionCount), automaton_(automaton) {
        automaton_.caseSensitive_ = pattern.caseSensitive != 0;
    }

    bool Build();

private:
    // A closed state set: the consuming states, then -1 when it accepts.
    using StateSet = std::vector<int32_t>;

    bool Covered() const;
    void CollectClasses();
    const StateSet& Closure();
    int32_t Intern(const StateSet& set);
    bool Takes(int32_t state, uint32_t c) const;
    void EncodeEntries();

    const PatternInstruction* program_;
    int32_t count_;
    PatternAutomaton& automaton_;
    std::vector<StateSet> sets_; // the automaton's states; few, so searched in turn
    // Work areas of Closure, kept from one call to the next.
    std::vector<int32_t> pending_; // the seeds on entry
    // Raising round_ forgets all earlier visits at once, so the vector is not cleared between
    // calls.
    std::vector<uint32_t> seen_;   // seen_[state] == round: visited in this round
    uint32_t round_ = 0;
    StateSet closure_;
};

bool AutomatonBuilder::Build() {
    if (!Covered())
        return false;
    CollectClasses();
    if (automaton_.classCount_ > kMaxClasses)
        return false;
    seen_.assign(count_, 0);
    // The order fixes the numbers: the empty set gets 0, which is kDead, and a non-empty start set
    // gets 1, which is kStart.
    Intern({}); // the dead state
    pending_.push_back(program_[0].next1);
    Intern(Closure()); // the start state
    // sets_ grows while this loop runs, so the size is read again each time; the loop ends when
    // every set found has its row of transitions.
    for (size_t state = 0; state < sets_.size(); ++state) {
        for (uint32_t k = 0; k < automaton_.classCount_; ++k) {
            // One character stands for its whole class. Those in pending_ are gathered before
            // Intern is called, since Intern may move the elements of sets_.
            uint32_t c = automaton_.classStarts_[k];
            for (int32_t member : sets_[state])
                if (member >= 0 && Takes(member, c))
                    pending_.push_back(program_[member].next1);
            int32_t target = Intern(Closure());
            if (target < 0)
                return false;
            automaton_.transitions_.push_back(static_cast<uint32_t>(target));
        }
    }
    EncodeEntries();
    return true;
}

// Turns the transitions' target states into entries (see PatternAutomaton)
// and fills the quick classes and the stay sets.
void AutomatonBuilder::EncodeEntries() {
    using A = PatternAutomaton;
    // With 64 states and 64 classes the last row starts at 63 * 64 = 4032. A larger limit must
    // still keep rows within 16 bits and states within 15, or the fields of an entry would
    // overlap.
    static_assert(kMaxStates * kMaxClasses <= A::kRow && kMaxStates <= A::kStateMask,
                  "rows and states fit in an entry");
    const uint32_t classes = automaton_.classCount_;
    for (uint32_t c = 0; c < A::kAsciiCodes; ++c) {
        const bool lowers = !automaton_.caseSensitive_ && c >= 'A' && c <= 'Z';
        automaton_.quickClasses_[c] = lowers ? A::kSlowClass : automaton_.asciiClasses_[c];
    }
    std::vector<uint8_t>& stays = automaton_.stays_;
    stays.assign(sets_.size() * A::kAsciiCodes, 0);
    for (uint32_t state = 0; state < sets_.size(); ++state) {
        // Starts at 1 so that code 0 never counts as a stay: that is what stops SkipStays at the
        // end of the text. The comparison needs plain state numbers, so this runs before the
        // transitions are rewritten below.
        for (uint32_t c = 1; c < A::kAsciiCodes; ++c) {
            const uint8_t k = automaton_.quickClasses_[c];
            if (k != A::kSlowClass && automaton_.transitions_[state * classes + k] == state)
                stays[state * A::kAsciiCodes + c] = 1;
        }
    }
    auto entryOf = [&](uint32_t state) {
        const StateSet& set = sets_[state];
        const bool accepts = !set.empty() && set.back() == -1;
        // For example, state 2 with 6 classes that accepts becomes 12 | 2 << 16 | the top bit,
        // 0x8002000C. The dead state gives 0, and any other state has a nonzero number above the
        // row, so only the dead entry equals kDead.
        return state * classes | state << A::kStateShift | (accepts ? A::kAccepting : 0);
    };
    for (uint32_t& transition : automaton_.transitions_)
        transition = entryOf(transition);
    automaton_.startEntry_ = entryOf(A::kStart);
}

// Only branches, literals, any character and sets, and no captures.
bool AutomatonBuilder::Covered() const {
    if (program_[0].operand != kProgramWithoutCaptures)
        return false;
    for (int32_t i = 1; i < count_; ++i) {
        const PatternInstruction& instruction = program_[i];
        if (instruction.opcode == kOpSet)
            i = instruction.next1; // skip the items; the terminator is a branch
        else if (instruction.opcode != kOpBranch && instruction.opcode != kOpLiteral &&
                 instruction.opcode != kOpAnyCharacter)
            return false;
    }
    return true;
}

// Every character where some instruction's answer may change starts a class.
void AutomatonBuilder::CollectClasses() {
    // Zero and the newline get classes of their own; the newline because kOpAnyCharacter refuses
    // it. A literal 'b' adds 98 and 99, giving the starts 0, 1, 10, 11, 98, 99, where class 4
    // holds just 'b'.
    std::vector<uint32_t> starts = {0, 1, '\n', '\n' + 1};
    auto add = [&starts](uint32_t low, uint32_t high) {
        if (low >= kUnitLimit || low > high)
            return;
        starts.push_back(low);
        starts.push_back(std::min(high, kUnitLimit - 1) + 1);
    };
    for (int32_t i = 1; i < count_; ++i) {
        const PatternInstruction& instruction = program_[i];
        uint32_t operand = static_cast<uint32_t>(instruction.operand);
        if (instruction.opcode == kOpLiteral || instruction.opcode == kOpSetSingle)
            add(operand, operand);
        else if (instruction.opcode == kOpSetRange)
            add(operand, static_cast<uint32_t>(instruction.next1));
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // A range reaching 0xFFFF adds 0x10000 as the start after it, which no 16-bit character can
    // reach.
    if (starts.back() == kUnitLimit)
        starts.pop_back();
    automaton_.classStarts_ = starts;
    automaton_.classCount_ = static_cast<uint32_t>(starts.size());
    // Build tests the same limit and gives up, so the table left unfilled here is not used. Below
    // the limit a class number is at most 63 and cannot be mistaken for kSlowClass.
    if (automaton_.classCount_ > kMaxClasses)
        return;
    uint32_t k = 0;
    for (uint32_t c = 0; c < PatternAutomaton::kAsciiCodes; ++c) {
        while (k + 1 < automaton_.classCount_ && starts[k + 1] <= c)
            ++k;
        automaton_.asciiClasses_[c] = static_cast<uint8_t>(k);
    }
}

// The states reached from the seeds in `pending_` through branches, as the
// simulation walks them.
const AutomatonBuilder::StateSet& AutomatonBuilder::Closure() {
    // The first round is 1, so the zeros assigned in Build mean not visited. Marking also ends the
    // walk when branches form a loop.
    ++round_;
    closure_.clear();
    bool accepts = false;
    while (!pending_.empty()) {
        int32_t state = pending_.back();
        pending_.pop_back();
        if (seen_[state] == round_)
            continue;
        seen_[state] = round_;
        // Instruction 0 has two roles: its next1 leads to the start, and arriving at it means the
        // pattern is complete.
        if (state == 0)
            accepts = true;
        else if (program_[state].opcode == kOpBranch)
            pending_.insert(pending_.end(), {program_[state].next1, program_[state].next2});
        else
            closure_.push_back(state);
    }
    // Sorting gives equal sets the same form, which Intern's comparison relies on. The -1 goes in
    // afterwards so that it stays last, where EncodeEntries looks for it. Without seeds the result
    // is empty, the dead state.
    std::sort(closure_.begin(), closure_.end());
    if (accepts)
        closure_.push_back(-1);
    return closure_;
}

// Returns the number of an equal set already stored, or stores a copy under the next number; -1
// means the limit on states is reached.
int32_t AutomatonBuilder::Intern(const StateSet& set) {
    for (size_t id = 0; id < sets_.size(); ++id)
        if (sets_[id] == set)
            return static_cast<int32_t>(id);
    if (sets_.size() == kMaxStates)
        return -1;
    sets_.push_back(set);
    return static_cast<int32_t>(sets_.size()) - 1;
}

bool AutomatonBuilder::Takes(int32_t state, uint32_t c) const {
    const PatternInstruction& instruction = program_[state];
    switch (instruction.opcode) {
    case kOpLiteral:
        return c == static_cast<uint32_t>(instruction.operand);
    case kOpAnyCharacter:
        return c != '\n';
    default:
        // Covered lets only sets remain here, as Closure has already replaced the branches by what
        // they lead to.
        return SetAccepts(program_, state, c);
    }
}

std::shared_ptr<const PatternAutomaton> PatternAutomaton::Build(const CompiledPattern& pattern) {
    auto automaton = std::make_shared<PatternAutomaton>();
    if (!AutomatonBuilder(pattern, *automaton).Build())
        return nullptr;
    return automaton;
}

uint32_t PatternAutomaton::SearchClass(uint32_t c) const {
    // The first start is 0, so the bound is never the beginning and the subtraction cannot wrap.
    // With starts 0, 1, 10, 11, 98, 99, code 98 finds index 5 and belongs to class 4.
    auto after = std::upper_bound(classStarts_.begin(), classStarts_.end(), c);
    return static_cast<uint32_t>(after - classStarts_.begin()) - 1;
}

uint32_t PatternAutomaton::ClassOf(uint32_t c) const {
    return c < 128 ? asciiClasses_[c] : SearchClass(c);
}

uint32_t PatternAutomaton::SlowClassOf(uint32_t raw) const {
    return ClassOf(caseSensitive_ ? raw : LowerCharacter(raw));
}

const WideChar* PatternAutomaton::SkipStays(uint32_t entry, const WideChar* p) const {
    // The mask drops the accepting bit, which the shift brings down next to the state number.
    const uint8_t* stay = &stays_[(entry >> kStateShift & kStateMask) * kAsciiCodes];
    for (;; ++p) {
        const uint32_t raw = static_cast<uint16_t>(*p);
        if (raw >= kAsciiCodes || !stay[raw])
            return p;
    }
}

// One table step per character, but for runs on which the state stays,
// which need no step: the entry gives the row of the next lookup and whether
// the state reached accepts.
int32_t PatternAutomaton::Attempt(const WideChar* text, int32_t start, int32_t& examined) const {
    const uint32_t* transitions = transitions_.data();
    const WideChar* const from = text + start;
    int32_t result = -1;
    uint32_t entry = startEntry_;
    for (const WideChar* p = from;; ++p) {
        p = SkipStays(entry, p);
        // Tested after the run is skipped, so the length covers all of it. Later accepting
        // positions overwrite earlier ones, which makes the result the longest match. For one or
        // more 'a' on "aaab", the run ends at 3 and 'b' leads to the dead state: result 3,
        // examined 4.
        if (entry & kAccepting)
            result = static_cast<int32_t>(p - from);
        const uint32_t raw = static_cast<uint16_t>(*p);
        if (raw == 0) {
            // The terminator was looked at too, hence the one added.
            examined = static_cast<int32_t>(p - from) + 1;
            return result;
        }
        uint32_t k = raw < kAsciiCodes ? quickClasses_[raw] : kSlowClass;
        if (k == kSlowClass)
            k = SlowClassOf(raw);
        entry = transitions[(entry & kRow) + k];
        if (entry == kDead) {
            examined = static_cast<int32_t>(p - from) + 1;
            return result;
        }
    }
}
