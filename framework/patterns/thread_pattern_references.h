#pragma once
// Each thread remembers the pattern that its last compilation found or put
// in slot 0 of the pattern cache, with the cache's generation at that moment,
// and holds references to it in advance. While the cache's generation is
// unchanged that pattern is still in slot 0, where a hit under the lock
// would change nothing, so compiling its text again is answered from the
// thread's entry: no lock is taken, and the handle takes one of the
// references held in advance instead of counting. A handle of that pattern
// released on the thread gives its reference back to the entry. The entry
// gives back what it holds when it turns to another pattern and when the
// thread ends. The few steps of a hit and a release are inline.

#include "framework/patterns/compiled_pattern.h"
#include "framework/patterns/thread_pattern_references_entry.h"

#include <cstdint>

// Whether `pattern` has the special characters `special`; apart from the
// hit path, where the default table is told by the entry's flag.
bool HasSpecialCharacters(const CompiledPattern& pattern, const SpecialCharacters& special);

// The thread's pattern when it was remembered at `generation` and has the
// special characters `special`, or null.
inline CompiledPattern* ThreadLastHit(const ThreadPatternEntry* entry, uint32_t generation,
                                      const SpecialCharacters& special) {
    if (!entry || entry->generation != generation || !entry->pattern)
        return nullptr;
    const bool sameTable = &special == &kDefaultSpecialCharacters
                               ? entry->defaultTable
                               : HasSpecialCharacters(*entry->pattern, special);
    return sameTable ? entry->pattern : nullptr;
}

// Takes another batch of references in advance for `entry`.
void RefillThreadReferences(ThreadPatternEntry& entry);

// Points `handle` at the pattern of the thread's `entry` with one of the
// references held in advance.
inline void ShareThreadLastHit(ThreadPatternEntry& entry, PatternHandle& handle) {
    if (handle.Get() == entry.pattern)
        return;
    if (entry.held == 1)
        RefillThreadReferences(entry);
    --entry.held;
    handle.Adopt(entry.pattern);
}

// Remembers `pattern` (in slot 0 of the cache at `generation`) for the
// thread. Under the cache lock.
void RememberThreadLastHit(CompiledPattern* pattern, uint32_t generation);

// The references the thread holds in advance on `pattern`.
int32_t ThreadReferencesHeld(const CompiledPattern& pattern);

// Gives back for good what the calling thread holds: its later compilations
// remember nothing. For the thread that releases the cache at exit, under
// the cache lock.
void GiveUpThreadReferences();
