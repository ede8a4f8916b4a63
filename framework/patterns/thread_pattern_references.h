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
// thread ends.

#include "framework/patterns/compiled_pattern.h"

#include <cstdint>

// The thread's pattern when it was remembered at `generation`, or null.
CompiledPattern* ThreadLastHit(uint32_t generation);

// Points `handle` at the thread's pattern with one of the references held
// in advance.
void ShareThreadLastHit(PatternHandle& handle);

// Remembers `pattern` (in slot 0 of the cache at `generation`) for the
// thread.
void RememberThreadLastHit(CompiledPattern* pattern, uint32_t generation);

// Keeps a reference to `pattern` that is being released when it is the
// thread's pattern; false otherwise.
bool KeepThreadReference(CompiledPattern* pattern);

// The references the thread holds in advance on `pattern`.
int32_t ThreadReferencesHeld(const CompiledPattern& pattern);
