#pragma once
// Compilation of wide patterns through the process-wide cache of the 16 most
// recently compiled patterns: compiling a text that is cached costs a lookup.

#include "framework/patterns/compiled_pattern.h"
#include "framework/patterns/thread_pattern_references.h"
#include "framework/threads/multithreaded_object.h"

#include <atomic>
#include <cstdint>

constexpr int32_t kPatternCacheSlots = 16;

// The critical section around the cache and every compilation; taken before
// any heap lock. Built at start-up, deleted at exit.
extern TMultithreadedObject PatternCacheLock;

// Grows under the lock with every change of the cache's slots: a thread's
// pattern remembered at the current generation is still in slot 0, where a
// hit would change nothing, and CompilePattern answers it inline.
extern std::atomic<uint32_t> PatternCacheGeneration;

// The lookup under the lock, and the compilation on a miss, of
// CompilePattern.
void CompileThroughCache(PatternHandle& handle, const WideChar* text, bool caseSensitive,
                         const SpecialCharacters& special);

// Points `handle` at a compiled pattern for the zero-terminated `text`: the
// cached one with the same text, flag and special characters (those of the
// handle's current pattern, or the default ones), or a newly compiled one.
// The handle is never null afterwards; the pattern's valid flag tells whether
// the text compiled. Only valid patterns are cached.
inline PatternHandle& CompilePattern(PatternHandle& handle, const WideChar* text,
                                     bool caseSensitive) {
    const SpecialCharacters& special = handle ? handle->special : kDefaultSpecialCharacters;
    ThreadPatternEntry* entry = ThreadEntry();
    const CompiledPattern* last =
        ThreadLastHit(entry, PatternCacheGeneration.load(std::memory_order_acquire), special);
    if (last && text && entry->caseSensitive == caseSensitive &&
        SameSourceText(entry->source, text))
        ShareThreadLastHit(*entry, handle);
    else
        CompileThroughCache(handle, text, caseSensitive, special);
    return handle;
}

// The same into a new handle.
inline PatternHandle CompilePattern(const WideChar* text, bool caseSensitive) {
    PatternHandle handle;
    CompilePattern(handle, text, caseSensitive);
    return handle;
}
