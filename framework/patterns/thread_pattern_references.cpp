#include "framework/patterns/thread_pattern_references.h"

namespace {

// References taken at a time when the entry runs out.
constexpr int32_t kReferencesInAdvance = 64;

// Stands in a thread's slot once the thread has given its references back
// for good: the thread's later compilations take the lock and remember
// nothing.
ThreadPatternEntry gGivenUp = {};

void GiveBack(ThreadPatternEntry& entry) {
    if (entry.pattern)
        DropReferences(entry.pattern, entry.held);
    entry = {};
}

void GiveUp(void* value) {
    ThreadPatternEntry* entry = static_cast<ThreadPatternEntry*>(value);
    if (entry == &gGivenUp)
        return;
    GiveBack(*entry);
    delete entry;
    platform::SetCleanedThreadValue(ThreadPatternSlot, &gGivenUp);
}

// The thread's entry, made on its first remembered pattern; null when the
// platform has no slot for it or the thread gave up.
ThreadPatternEntry* EntryToRemember() {
    if (ThreadPatternSlot == platform::kNoThreadSlot) {
        static bool tried = false;
        if (tried)
            return nullptr;
        tried = true;
        platform::AtomicStore(&ThreadPatternSlot, platform::AllocateCleanedThreadSlot(GiveUp));
    }
    ThreadPatternEntry* entry = ThreadEntry();
    if (entry == &gGivenUp)
        return nullptr;
    if (!entry) {
        entry = new ThreadPatternEntry{};
        platform::SetCleanedThreadValue(ThreadPatternSlot, entry);
    }
    return entry;
}

} // namespace

uint32_t ThreadPatternSlot = platform::kNoThreadSlot;

bool HasSpecialCharacters(const CompiledPattern& pattern, const SpecialCharacters& special) {
    return pattern.special == special;
}

void RefillThreadReferences(ThreadPatternEntry& entry) {
    entry.pattern->refCount.fetch_add(kReferencesInAdvance, std::memory_order_relaxed);
    entry.held += kReferencesInAdvance;
}

void RememberThreadLastHit(CompiledPattern* pattern, uint32_t generation) {
    ThreadPatternEntry* entry = EntryToRemember();
    if (!entry)
        return;
    if (entry->pattern != pattern) {
        GiveBack(*entry);
        entry->pattern = pattern;
        RefillThreadReferences(*entry);
        entry->defaultTable = pattern->special == kDefaultSpecialCharacters;
        entry->caseSensitive = pattern->caseSensitive != 0;
        entry->source = SourceTextOf(pattern->source);
    }
    entry->generation = generation;
}

int32_t ThreadReferencesHeld(const CompiledPattern& pattern) {
    const ThreadPatternEntry* entry = ThreadEntry();
    return entry && entry->pattern == &pattern ? entry->held : 0;
}

void GiveUpThreadReferences() {
    ThreadPatternEntry* entry = ThreadEntry();
    if (entry)
        GiveUp(entry);
    else if (ThreadPatternSlot != platform::kNoThreadSlot)
        platform::SetCleanedThreadValue(ThreadPatternSlot, &gGivenUp);
}
