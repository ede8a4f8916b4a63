#pragma once
// A compiled wide pattern: a program of 16-byte instructions, the text it was
// compiled from, its special characters and flags. Compiled patterns are
// shared through PatternHandles by reference count; a pattern that is shared
// is never changed, so any number of threads may match with it.

#include "framework/patterns/pattern_automaton.h"
#include "framework/patterns/special_characters.h"
#include "framework/patterns/thread_pattern_references_entry.h"
#include "framework/strings/tstring.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Operation codes of the instructions.
enum PatternOpcode : int32_t {
    kOpBranch = 1,       // next1 0: accept; next1 == next2: go on; else two ways, next2 first
    kOpAnyCharacter = 2, // any character but newline
    kOpLiteral = 3,      // operand: the character (lowered when case-insensitive)
    kOpClass = 4,        // operand: index into the class table
    kOpSet = 5,          // next1: the set's terminating branch; next2: 1 when negated
    kOpLineStart = 6,
    kOpLineEnd = 7,
    kOpSetRange = 50,  // operand: lowest; next1: highest
    kOpSetSingle = 51, // operand: the character
    kOpCaptureOpen = 71,
    kOpCaptureClose = 72,
    kOpMarkerOpen = 81, // next1: the marked operand; next2: the instruction after it
    kOpMarkerClose = 82,
};

struct PatternInstruction {
    int32_t operand;
    int32_t opcode;
    int32_t next1;
    int32_t next2;
};
static_assert(sizeof(PatternInstruction) == 16, "four 32-bit fields");

// Header operands: which matcher runs the program.
constexpr int32_t kProgramWithCaptures = 100;
constexpr int32_t kProgramWithoutCaptures = 101;

struct CompiledPattern {
    PatternInstruction* program = nullptr; // malloc'ed; instruction 0 is the header
    int32_t instructionCount = 0;
    TString<WideChar> source;
    SpecialCharacters special = kDefaultSpecialCharacters;
    uint8_t caseSensitive = 1;
    uint8_t valid = 0;
    // Changed under the cache lock by compilation and without it by releases
    // on other threads, so the count is kept with atomic operations. It
    // includes the references that threads hold in advance on the pattern
    // of their last cache hit (thread_pattern_references.h).
    std::atomic<int32_t> refCount{1};
    // Derived from the program when it can be: a faster way to the same
    // answers as the simulation (see PatternAutomaton).
    std::shared_ptr<const PatternAutomaton> automaton;

    bool HasCaptures() const { return program[0].operand == kProgramWithCaptures; }
    void FreeProgram();
};

// A reference to a compiled pattern, or none. Copying a handle shares its
// pattern; a handle releases its reference when it is destroyed.
class PatternHandle {
public:
    PatternHandle() = default;
    PatternHandle(const PatternHandle& other);
    PatternHandle(PatternHandle&& other) noexcept : pattern_(other.pattern_) {
        other.pattern_ = nullptr;
    }
    inline ~PatternHandle();

    // Releases the old pattern (unless it is the same) and shares the new one.
    PatternHandle& operator=(const PatternHandle& other);
    PatternHandle& operator=(PatternHandle&& other) noexcept;

    CompiledPattern* Get() const { return pattern_; }
    CompiledPattern* operator->() const { return pattern_; }
    explicit operator bool() const { return pattern_ != nullptr; }

    // Gives the handle a pattern it alone refers to: a new empty one when the
    // handle is null, a copy when its pattern is shared.
    void MakeUnique();

    // Releases the handle's pattern and takes over a reference to `counted`
    // that is already counted.
    inline void Adopt(CompiledPattern* counted);

private:
    friend inline void ReleasePattern(PatternHandle& handle);
    CompiledPattern* pattern_ = nullptr;
};

// Drops `count` references to `pattern`; it dies with its last one.
void DropReferences(CompiledPattern* pattern, int32_t count);

// Drops the handle's reference (the pattern dies with its last one); the
// handle becomes null. A reference to the pattern of the thread's remembered
// hit goes back to the thread's entry.
inline void ReleasePattern(PatternHandle& handle) {
    CompiledPattern* pattern = handle.pattern_;
    handle.pattern_ = nullptr;
    if (pattern && !KeepThreadReference(pattern))
        DropReferences(pattern, 1);
}

inline PatternHandle::~PatternHandle() {
    if (pattern_)
        ReleasePattern(*this);
}

inline void PatternHandle::Adopt(CompiledPattern* counted) {
    if (pattern_)
        ReleasePattern(*this);
    pattern_ = counted;
}

// The references that handles and cache slots hold on `pattern`: its count
// without those this thread holds in advance.
int32_t HandleReferences(const CompiledPattern& pattern);
