/*
 * Counts the references to compiled patterns and gives a handle a pattern of its own before a
 * change. Copying a handle adds a reference, moving one passes it on uncounted, and releases go
 * through ReleasePattern, which lowers the count with DropReferences unless the thread's entry
 * keeps the reference.
 */
#include "framework/patterns/compiled_pattern.h"

#include "framework/memory/block.h"
#include "framework/patterns/thread_pattern_references.h"

#include <cstdlib>
#include <new>

namespace {

void AddReference(CompiledPattern* pattern) {
    if (pattern)
        pattern->refCount.fetch_add(1, std::memory_order_relaxed);
}

// The program is duplicated because each pattern frees its own; the const automaton is shared. The
// copy starts with one reference.
CompiledPattern* CopyOf(const CompiledPattern& original) {
    auto* copy = new CompiledPattern;
    copy->source = original.source;
    copy->special = original.special;
    copy->caseSensitive = original.caseSensitive;
    copy->valid = original.valid;
    if (original.program) {
        int32_t bytes =
            original.instructionCount * static_cast<int32_t>(sizeof(PatternInstruction));
        copy->program = static_cast<PatternInstruction*>(std::malloc(bytes));
        if (!copy->program) {
            delete copy;
            throw std::bad_alloc();
        }
        BlockCopy(bytes, original.program, copy->program);
        copy->instructionCount = original.instructionCount;
        copy->automaton = original.automaton;
    }
    return copy;
}

} // namespace

void CompiledPattern::FreeProgram() {
    std::free(program);
    program = nullptr;
    instructionCount = 0;
    automaton.reset();
}

PatternHandle::PatternHandle(const PatternHandle& other) : pattern_(other.pattern_) {
    AddReference(pattern_);
}

PatternHandle& PatternHandle::operator=(const PatternHandle& other) {
    if (pattern_ != other.pattern_) {
        AddReference(other.pattern_);
        ReleasePattern(*this);
        pattern_ = other.pattern_;
    }
    return *this;
}

PatternHandle& PatternHandle::operator=(PatternHandle&& other) noexcept {
    if (this != &other) {
        ReleasePattern(*this);
        pattern_ = other.pattern_;
        other.pattern_ = nullptr;
    }
    return *this;
}

void PatternHandle::MakeUnique() {
    if (!pattern_) {
        pattern_ = new CompiledPattern;
        return;
    }
    // References held in advance by threads count too: one handle plus three of those makes 4, so
    // the pattern is copied.
    if (pattern_->refCount.load(std::memory_order_acquire) < 2)
        return;
    CompiledPattern* copy = CopyOf(*pattern_);
    // Released only once the copy exists, so a failed allocation leaves the handle unchanged.
    ReleasePattern(*this);
    pattern_ = copy;
}

void DropReferences(CompiledPattern* pattern, int32_t count) {
    // fetch_sub returns the count before the drop, so 3 dropped from 3 means none remain.
    if (pattern->refCount.fetch_sub(count, std::memory_order_acq_rel) == count) {
        pattern->FreeProgram();
        delete pattern;
    }
}

int32_t HandleReferences(const CompiledPattern& pattern) {
    return pattern.refCount.load(std::memory_order_acquire) - ThreadReferencesHeld(pattern);
}
