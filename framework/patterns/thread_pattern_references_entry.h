#pragma once
// The thread's entry of remembered references (thread_pattern_references.h)
// as far as releasing a handle needs it, inline.

#include "framework/patterns/pattern_cache_key.h"
#include "framework/platform/atomic.h"
#include "framework/platform/thread_local.h"

#include <cstdint>

struct CompiledPattern;

struct ThreadPatternEntry {
    CompiledPattern* pattern;
    uint32_t generation;
    int32_t held;       // references held in advance; at least 1 while pattern is set
    bool defaultTable;  // the pattern has the default special characters
    bool caseSensitive; // the pattern's flag
    SourceText source;  // the pattern's text
};

// The cleaned thread slot of the entries; kNoThreadSlot until the first
// pattern is remembered.
extern uint32_t ThreadPatternSlot;

// The calling thread's entry, or null.
inline ThreadPatternEntry* ThreadEntry() {
    return static_cast<ThreadPatternEntry*>(
        platform::CleanedThreadValue(platform::AtomicLoad(&ThreadPatternSlot)));
}

// Keeps a reference to `pattern` that is being released when it is the
// thread's pattern; false otherwise.
inline bool KeepThreadReference(CompiledPattern* pattern) {
    ThreadPatternEntry* entry = ThreadEntry();
    if (!entry || entry->pattern != pattern)
        return false;
    ++entry->held;
    return true;
}
