// Fuzz target for the wide pattern compiler and both wide engines. The input
// is a pattern and a text; both are compiled and matched in every mode with
// either case rule. Checks: no crash and no read outside the texts (every
// text sits in a block of exactly its size), reported captures lie inside
// the text, and for programs without captures the simulation and the
// backtracking engine agree on whether a match exists at each start (and
// the automaton gives the simulation's answer).
//
// For programs without captures, FirstMatch and AllMatches, which search
// every start in one pass, must answer what trying start after start gives.
//
// An input whose first byte is 0xFF is a long one: the pattern up to the
// first zero byte and the text after it, matched anchored and with a first
// match search (whose work is bounded by the text length times the
// program's size, over all starts, taken while that product stays small), so
// that seeds can carry patterns and texts of hundreds of kilobytes and the
// cases that are exponential for a plain backtracking matcher or quadratic
// for one that starts afresh at every position.

#include "framework/patterns/pattern_cache.h"
#include "framework/patterns/pattern_classes.h"
#include "framework/patterns/pattern_engines.h"
#include "framework/patterns/pattern_matcher.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Enough to reach every construct while keeping each run short: the
// simulation costs (text length)^2 x (program size) over all starts.
constexpr size_t kMaxPatternUnits = 64;
constexpr size_t kMaxTextUnits = 64;

WideChar Unit(uint8_t byte) {
    switch (byte) {
    case 0xFD:
        return 0x3B1; // a letter above 255
    case 0xFE:
        return 0xFFFF; // counted as white space
    default:
        return byte;
    }
}

std::unique_ptr<WideChar[]> ExactText(const uint8_t* bytes, size_t count) {
    std::unique_ptr<WideChar[]> text(new WideChar[count + 1]);
    for (size_t i = 0; i < count; ++i)
        text[i] = Unit(bytes[i]);
    text[count] = 0;
    return text;
}

int32_t LengthOf(const WideChar* text) {
    int32_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

struct Subject {
    const WideChar* text;
    int32_t length;
};

void CheckCapture(int32_t number, int32_t first, int32_t last, const WideChar* text,
                  uintptr_t user) {
    const auto* subject = reinterpret_cast<const Subject*>(user);
    if (text != subject->text || number < 0 || first < 0 || last < first ||
        last >= subject->length) {
        std::fprintf(stderr, "capture %d (%d, %d) outside a text of %d\n", number, first, last,
                     subject->length);
        std::abort();
    }
}

// The engines differ by design on three things: the simulation stops at
// "~" markers, drops the start-of-line test at the end of the text and lets
// the word boundary hold there.
bool EnginesShouldAgree(const CompiledPattern& pattern) {
    for (int32_t i = 1; i < pattern.instructionCount; ++i) {
        const PatternInstruction& in = pattern.program[i];
        if (in.opcode == kOpMarkerOpen || in.opcode == kOpLineStart ||
            (in.opcode == kOpClass && in.operand == kWordBoundaryClass))
            return false;
    }
    return true;
}

void PrintUnits(const char* name, const WideChar* text) {
    std::fprintf(stderr, "%s:", name);
    for (; *text != 0; ++text)
        std::fprintf(stderr, " %04X", static_cast<unsigned>(*text));
    std::fprintf(stderr, "\n");
}

// The automaton, where there is one, must answer exactly as the simulation.
void CompareEngines(const CompiledPattern& pattern, const Subject& subject) {
    StateSetSimulation simulation(pattern, subject.text);
    BacktrackingEngine backtracking(pattern, subject.text, subject.length, nullptr, 0);
    for (int32_t start = 0; start <= subject.length; ++start) {
        int32_t longest = simulation.Attempt(start);
        int32_t end = backtracking.Attempt(start);
        int32_t automaton =
            pattern.automaton ? pattern.automaton->Attempt(subject.text, start) : longest;
        if ((longest >= 0) != (end >= 0) || (end >= 0 && end - start > longest) ||
            automaton != longest) {
            std::fprintf(stderr,
                         "engines disagree at %d: simulation %d, backtracking end %d, "
                         "automaton %d\n",
                         start, longest, end, automaton);
            PrintUnits("pattern", pattern.source.Text());
            PrintUnits("text", subject.text);
            std::fprintf(stderr, "case-sensitive: %d\n", pattern.caseSensitive);
            std::abort();
        }
    }
}

struct Found {
    int32_t start;
    int32_t length;
};
using FoundList = std::vector<Found>;

void CollectWhole(int32_t, int32_t first, int32_t last, const WideChar*, uintptr_t user) {
    reinterpret_cast<FoundList*>(user)->push_back({first, last - first + 1});
}

// The first start from `from` on with a match longer than 0, attempt by
// attempt: its length and start, or the last attempt's result.
Found FirstByAttempts(StateSetSimulation& simulation, const WideChar* text, int32_t from) {
    for (int32_t start = from;; ++start) {
        const int32_t result = simulation.Attempt(start);
        if (result > 0 || text[start] == 0 || text[start + 1] == 0)
            return {result > 0 ? start : 0, result};
    }
}

// FirstMatch and AllMatches search every start at once for a program
// without captures; they must answer what trying start after start gives.
void CompareSearches(const PatternHandle& handle, const Subject& subject) {
    StateSetSimulation simulation(*handle.Get(), subject.text);
    const Found first = FirstByAttempts(simulation, subject.text, 0);
    FoundList all;
    for (int32_t from = 0;;) {
        const Found found = FirstByAttempts(simulation, subject.text, from);
        if (found.length <= 0)
            break;
        all.push_back(found);
        from = found.start + found.length;
        if (subject.text[from] == 0)
            break;
    }
    int32_t position = -1;
    FoundList reported;
    const int32_t result = MatchPattern(CollectWhole, handle, &position, subject.text, FirstMatch,
                                        reinterpret_cast<uintptr_t>(&reported));
    bool same = result == first.length && position == first.start;
    reported.clear();
    MatchPattern(CollectWhole, handle, &position, subject.text, AllMatches,
                 reinterpret_cast<uintptr_t>(&reported));
    same = same && reported.size() == all.size();
    for (size_t i = 0; same && i < all.size(); ++i)
        same = reported[i].start == all[i].start && reported[i].length == all[i].length;
    if (!same) {
        std::fprintf(stderr, "search differs from attempts: first %d at %d, expected %d at %d\n",
                     result, position, first.length, first.start);
        PrintUnits("pattern", handle->source.Text());
        PrintUnits("text", subject.text);
        std::abort();
    }
}

constexpr uint8_t kLongInput = 0xFF;
// Pattern length times text length for a long input, which bounds the
// program's branches times the positions of its one attempt.
constexpr uint64_t kLongInputWork = uint64_t{1} << 23;

void MatchLong(const uint8_t* data, size_t size) {
    size_t patternUnits = 0;
    while (patternUnits < size && data[patternUnits] != 0)
        ++patternUnits;
    const size_t textStart = patternUnits < size ? patternUnits + 1 : size;
    if (uint64_t{patternUnits} * (size - textStart + 1) > kLongInputWork)
        return;
    auto pattern = ExactText(data, patternUnits);
    auto text = ExactText(data + textStart, size - textStart);
    Subject subject{text.get(), LengthOf(text.get())};
    for (bool caseSensitive : {true, false}) {
        PatternHandle handle = CompilePattern(pattern.get(), caseSensitive);
        for (int32_t mode : {AnchoredMatch, FirstMatch}) {
            int32_t position = -1;
            int32_t result = MatchPattern(CheckCapture, handle, &position, subject.text, mode,
                                          reinterpret_cast<uintptr_t>(&subject));
            if (result > subject.length - position || position < 0 ||
                (mode == AnchoredMatch && position != 0))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    if (data[0] == kLongInput) {
        MatchLong(data + 1, size - 1);
        return 0;
    }
    size_t patternUnits = data[0] % (kMaxPatternUnits + 1);
    const uint8_t* rest = data + 1;
    size_t restSize = size - 1;
    if (patternUnits > restSize)
        patternUnits = restSize;
    size_t textUnits = restSize - patternUnits;
    if (textUnits > kMaxTextUnits)
        textUnits = kMaxTextUnits;
    auto pattern = ExactText(rest, patternUnits);
    auto text = ExactText(rest + patternUnits, textUnits);
    Subject subject{text.get(), LengthOf(text.get())};
    for (bool caseSensitive : {true, false}) {
        PatternHandle handle = CompilePattern(pattern.get(), caseSensitive);
        for (int32_t mode : {FirstMatch, AnchoredMatch, AllMatches}) {
            int32_t position = -1;
            int32_t result = MatchPattern(CheckCapture, handle, &position, subject.text, mode,
                                          reinterpret_cast<uintptr_t>(&subject));
            if (result > subject.length - position || position < 0)
                std::abort();
        }
        if (handle->valid && !handle->HasCaptures()) {
            CompareSearches(handle, subject);
            if (EnginesShouldAgree(*handle.Get()))
                CompareEngines(*handle.Get(), subject);
        }
    }
    return 0;
}
