#pragma once
// Compilation of wide patterns through the process-wide cache of the 16 most
// recently compiled patterns: compiling a text that is cached costs a lookup.

#include "framework/patterns/compiled_pattern.h"
#include "framework/threads/multithreaded_object.h"

#include <cstdint>

constexpr int32_t kPatternCacheSlots = 16;

// The critical section around the cache and every compilation; taken before
// any heap lock. Built at start-up, deleted at exit.
extern TMultithreadedObject PatternCacheLock;

// Points `handle` at a compiled pattern for the zero-terminated `text`: the
// cached one with the same text, flag and special characters (those of the
// handle's current pattern, or the default ones), or a newly compiled one.
// The handle is never null afterwards; the pattern's valid flag tells whether
// the text compiled. Only valid patterns are cached.
PatternHandle& CompilePattern(PatternHandle& handle, const WideChar* text, bool caseSensitive);

// The same into a new handle.
inline PatternHandle CompilePattern(const WideChar* text, bool caseSensitive) {
    PatternHandle handle;
    CompilePattern(handle, text, caseSensitive);
    return handle;
}
