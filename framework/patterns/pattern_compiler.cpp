#include "framework/patterns/pattern_compiler.h"

#include "framework/patterns/pattern_classes.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kGrowth = 50; // instructions added at least at a time
constexpr int32_t kFailed = -1;
constexpr int32_t kMaxCaptureNesting = 31;
constexpr int32_t kMaxCaptures = 128; // capture numbers are 8-bit counts
// Groups, captures and markers are parsed recursively; deeper nesting than
// this is refused so that no text can exhaust the stack.
constexpr int32_t kMaxNesting = 1000;

bool IsHexDigit(WideChar c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int32_t HexValue(WideChar c) {
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool IsDecimalDigit(WideChar c) {
    return c >= '0' && c <= '9';
}

// Recursive descent over the text, emitting instructions as it goes. Every
// parse step returns the index where its part of the program starts, or
// kFailed.
class PatternCompiler {
public:
    PatternCompiler(const WideChar* text, const SpecialCharacters& special, bool caseSensitive)
        : text_(text), special_(special), caseSensitive_(caseSensitive) {}
    ~PatternCompiler() { std::free(program_); }

    bool Compile(CompiledPattern& pattern);

private:
    // Nesting depth of the recursive parse steps, kept while one runs.
    class NestingLevel {
    public:
        explicit NestingLevel(int32_t& depth) : depth_(++depth) {}
        ~NestingLevel() { --depth_; }
        bool TooDeep() const { return depth_ > kMaxNesting; }

    private:
        int32_t& depth_;
    };

    WideChar Current() const { return text_[cursor_]; }
    bool At(WideChar c) const { return Current() == c; }
    bool Available(int32_t count) const;

    int32_t Emit(int32_t operand, int32_t opcode, int32_t next1, int32_t next2);
    int32_t EmitStep(int32_t operand, int32_t opcode) {
        return Emit(operand, opcode, next_ + 1, next_ + 1);
    }
    void Redirect(int32_t index, int32_t from, int32_t to);
    int32_t Lowered(int32_t value) const {
        return caseSensitive_ ? value : static_cast<int32_t>(LowerCharacter(value));
    }

    int32_t Expression();
    int32_t Term();
    int32_t Factor();
    int32_t Atom(int32_t first);
    int32_t Postfix(int32_t first, int32_t atom);
    int32_t Capture(int32_t first);
    int32_t Marker();
    int32_t EscapeAtom();
    int32_t Set();
    bool SetItem();
    bool SetRangeEnd();
    bool EscapeValue(int32_t& value);
    bool NumberEscape(int32_t width, bool hexadecimal, int32_t& value);

    bool EndsTerm(WideChar c) const;
    bool EndsFactorList(WideChar c) const;

    const WideChar* text_;
    int32_t cursor_ = 0;
    const SpecialCharacters& special_;
    bool caseSensitive_;
    PatternInstruction* program_ = nullptr;
    int32_t capacity_ = 0;
    int32_t next_ = 0;
    int32_t openCaptures_ = 0;
    int32_t nextCapture_ = 0;
    int32_t depth_ = 0;
};

bool PatternCompiler::Compile(CompiledPattern& pattern) {
    program_ = static_cast<PatternInstruction*>(std::malloc(kGrowth * sizeof(PatternInstruction)));
    if (!program_)
        return false;
    capacity_ = kGrowth;
    if (Emit(kProgramWithoutCaptures, kOpBranch, 0, 0) == kFailed)
        return false;
    int32_t start = Expression();
    if (start == kFailed)
        return false;
    program_[0].next1 = start;
    program_[0].next2 = next_ + 1;
    program_[next_] = {0, kOpBranch, 0, 0};
    pattern.program = program_;
    pattern.instructionCount = next_ + 1;
    program_ = nullptr;
    return true;
}

// Whether `count` characters follow the cursor before the text ends.
bool PatternCompiler::Available(int32_t count) const {
    for (int32_t i = 0; i < count; ++i)
        if (text_[cursor_ + i] == 0)
            return false;
    return true;
}

// Writes the instruction at the next free index. One index beyond it is
// always allocated, which is where the accepting state finally goes. The
// program grows by half its size, so that long patterns compile in linear
// time.
int32_t PatternCompiler::Emit(int32_t operand, int32_t opcode, int32_t next1, int32_t next2) {
    int32_t index = next_++;
    program_[index] = {operand, opcode, next1, next2};
    if (next_ == capacity_ - 1) {
        const int32_t added = capacity_ / 2 > kGrowth ? capacity_ / 2 : kGrowth;
        auto* grown = static_cast<PatternInstruction*>(std::realloc(
            program_, static_cast<size_t>(capacity_ + added) * sizeof(PatternInstruction)));
        if (!grown)
            return kFailed;
        program_ = grown;
        capacity_ += added;
    }
    return index;
}

void PatternCompiler::Redirect(int32_t index, int32_t from, int32_t to) {
    PatternInstruction& instruction = program_[index];
    if (instruction.next1 == from)
        instruction.next1 = to;
    if (instruction.next2 == from)
        instruction.next2 = to;
}

bool PatternCompiler::EndsTerm(WideChar c) const {
    return c == 0 || c == special_.alternation || c == special_.groupClose ||
           c == special_.captureClose;
}

// Characters after which a term takes no further factor.
bool PatternCompiler::EndsFactorList(WideChar c) const {
    return EndsTerm(c) || c == special_.zeroOrMore || c == special_.setClose ||
           c == special_.oneOrMore;
}

// Alternatives are read left to right and linked from the last one back,
// so that their number costs no stack depth.
int32_t PatternCompiler::Expression() {
    NestingLevel level(depth_);
    if (level.TooDeep())
        return kFailed;
    struct Alternative {
        int32_t before; // the instruction just before the alternative
        int32_t first;  // where the alternative starts
        int32_t branch; // reserved for the branch that chooses it
    };
    std::vector<Alternative> alternatives;
    int32_t start;
    for (;;) {
        int32_t before = next_ - 1;
        start = Term();
        if (start == kFailed || !At(special_.alternation))
            break;
        ++cursor_;
        int32_t branch = Emit(0, 0, 0, 0);
        if (branch == kFailed)
            return kFailed;
        alternatives.push_back({before, start, branch});
    }
    while (start != kFailed && !alternatives.empty()) {
        Alternative alternative = alternatives.back();
        alternatives.pop_back();
        Redirect(alternative.before, alternative.first, alternative.branch);
        int32_t join = next_;
        Redirect(alternative.branch - 1, alternative.branch, join);
        program_[alternative.branch] = {0, kOpBranch, alternative.first, start};
        start = EmitStep(0, kOpBranch) == kFailed ? kFailed : alternative.branch;
    }
    return start;
}

int32_t PatternCompiler::Term() {
    int32_t start = Factor();
    while (start != kFailed && !EndsFactorList(Current()))
        if (Factor() == kFailed)
            return kFailed;
    if (start == kFailed || !EndsTerm(Current()))
        return kFailed;
    return start;
}

int32_t PatternCompiler::Factor() {
    int32_t first = next_;
    int32_t atom = Atom(first);
    if (atom == kFailed)
        return kFailed;
    return Postfix(first, atom);
}

int32_t PatternCompiler::Atom(int32_t first) {
    WideChar c = Current();
    if (c == special_.groupOpen) {
        ++cursor_;
        int32_t start = Expression();
        if (start == kFailed || !At(special_.groupClose))
            return kFailed;
        ++cursor_;
        return start;
    }
    if (c == special_.captureOpen)
        return Capture(first);
    if (c == special_.anyCharacter) {
        ++cursor_;
        return EmitStep(1, kOpAnyCharacter);
    }
    if (c == special_.markerPrefix)
        return Marker();
    if (c == special_.lineStart || c == special_.lineEnd) {
        ++cursor_;
        return EmitStep(1, c == special_.lineStart ? kOpLineStart : kOpLineEnd);
    }
    if (c == special_.setOpen)
        return Set();
    if (c == special_.escape)
        return EscapeAtom();
    if (EndsFactorList(c))
        return kFailed;
    ++cursor_;
    return EmitStep(Lowered(c), kOpLiteral);
}

int32_t PatternCompiler::Postfix(int32_t first, int32_t atom) {
    WideChar c = Current();
    int32_t loop = next_;
    int32_t start;
    if (c == special_.zeroOrMore) {
        if (Emit(0, kOpBranch, loop + 1, atom) == kFailed)
            return kFailed;
        Redirect(first - 1, atom, loop);
        start = loop;
    } else if (c == special_.zeroOrOne) {
        if (Emit(0, kOpBranch, loop + 1, atom) == kFailed)
            return kFailed;
        Redirect(first - 1, atom, loop);
        Redirect(loop - 1, loop, loop + 1);
        if (Emit(0, kOpBranch, loop + 2, loop + 2) == kFailed)
            return kFailed;
        start = loop;
    } else if (c == special_.oneOrMore) {
        if (Emit(0, kOpBranch, loop + 1, atom) == kFailed)
            return kFailed;
        start = atom;
    } else {
        return atom;
    }
    ++cursor_;
    // A second repetition is an error; a "?" here is read as a literal by
    // the next factor.
    if (At(special_.zeroOrMore) || At(special_.oneOrMore))
        return kFailed;
    return start;
}

int32_t PatternCompiler::Capture(int32_t first) {
    if (openCaptures_ == kMaxCaptureNesting || nextCapture_ == kMaxCaptures)
        return kFailed;
    program_[0].operand = kProgramWithCaptures;
    int32_t number = nextCapture_++;
    if (EmitStep(number, kOpCaptureOpen) == kFailed)
        return kFailed;
    ++openCaptures_;
    ++cursor_;
    if (Expression() == kFailed || !At(special_.captureClose))
        return kFailed;
    --openCaptures_;
    if (EmitStep(number, kOpCaptureClose) == kFailed)
        return kFailed;
    ++cursor_;
    return first;
}

int32_t PatternCompiler::Marker() {
    NestingLevel level(depth_);
    if (level.TooDeep())
        return kFailed;
    ++cursor_;
    int32_t marker = Emit(0, 0, 0, 0);
    if (marker == kFailed)
        return kFailed;
    int32_t operand = Factor();
    if (operand == kFailed)
        return kFailed;
    program_[marker] = {1, kOpMarkerOpen, operand, next_};
    if (EmitStep(1, kOpMarkerClose) == kFailed)
        return kFailed;
    return marker;
}

int32_t PatternCompiler::EscapeAtom() {
    ++cursor_;
    WideChar letter = Current();
    int32_t index = letter == 0 ? -1 : ClassIndexOf(letter);
    if (index >= 0) {
        ++cursor_;
        return EmitStep(index, kOpClass);
    }
    int32_t value;
    if (!EscapeValue(value))
        return kFailed;
    return EmitStep(value, kOpLiteral);
}

// The value of the escape whose letter is at the cursor; skips the escape.
bool PatternCompiler::EscapeValue(int32_t& value) {
    WideChar c = Current();
    switch (c) {
    case 0:
        return false;
    case 'e':
        value = 27;
        break;
    case 'n':
        value = 10;
        break;
    case 'r':
        value = 13;
        break;
    case 't':
        value = 9;
        break;
    case 'x':
        ++cursor_;
        return NumberEscape(4, true, value);
    default:
        if (IsDecimalDigit(c))
            return NumberEscape(5, false, value);
        value = Lowered(c);
    }
    ++cursor_;
    return true;
}

// Reads digits from the `width` characters at the cursor up to the first
// character that is not a digit, and skips all of them. Without at least
// one hexadecimal digit the escape means nothing, which is a syntax error.
bool PatternCompiler::NumberEscape(int32_t width, bool hexadecimal, int32_t& value) {
    if (!Available(width))
        return false;
    int32_t number = 0;
    int32_t digits = 0;
    for (; digits < width; ++digits) {
        WideChar c = text_[cursor_ + digits];
        if (hexadecimal ? !IsHexDigit(c) : !IsDecimalDigit(c))
            break;
        number = hexadecimal ? number * 16 + HexValue(c) : number * 10 + (c - '0');
    }
    cursor_ += width;
    value = Lowered(number);
    return digits > 0;
}

int32_t PatternCompiler::Set() {
    int32_t head = Emit(0, kOpSet, 0, 0);
    if (head == kFailed)
        return kFailed;
    ++cursor_;
    if (At(special_.setNegation)) {
        program_[head].next2 = 1;
        ++cursor_;
    }
    if (At(special_.setRange))
        return kFailed;
    while (!At(special_.setClose))
        if (!SetItem())
            return kFailed;
    int32_t terminator = EmitStep(0, kOpBranch);
    if (terminator == kFailed)
        return kFailed;
    program_[head].next1 = terminator;
    ++cursor_;
    return head;
}

bool PatternCompiler::SetItem() {
    WideChar c = Current();
    if (c == 0 || c == '\n')
        return false;
    ++cursor_;
    int32_t value;
    if (c == special_.escape) {
        if (!EscapeValue(value))
            return false;
        return Emit(value, kOpSetSingle, 0, 0) != kFailed;
    }
    if (c == special_.setRange)
        return SetRangeEnd();
    // "^" and "$" inside a set stand for line tests, which match no
    // character there; the item keeps the character so that a range after
    // it starts from that character.
    if (c == special_.lineStart || c == special_.lineEnd) {
        int32_t opcode = c == special_.lineStart ? kOpLineStart : kOpLineEnd;
        return Emit(c, opcode, 0, 0) != kFailed;
    }
    return Emit(Lowered(c), kOpSetSingle, 0, 0) != kFailed;
}

// After "-": the upper bound turns the item before into a range.
bool PatternCompiler::SetRangeEnd() {
    WideChar c = Current();
    if (c == 0 || c == special_.setClose)
        return false;
    int32_t upper;
    if (c == special_.escape) {
        ++cursor_;
        if (!EscapeValue(upper))
            return false;
    } else {
        upper = Lowered(c);
        ++cursor_;
    }
    PatternInstruction& item = program_[next_ - 1];
    item = {item.operand, kOpSetRange, upper, 0};
    return true;
}

} // namespace

bool CompileProgram(CompiledPattern& pattern) {
    PatternCompiler compiler(pattern.source.Text(), pattern.special, pattern.caseSensitive != 0);
    return compiler.Compile(pattern);
}
