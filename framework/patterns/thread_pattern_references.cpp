#include "framework/patterns/thread_pattern_references.h"

namespace {

// References taken at a time when the entry runs out.
constexpr int32_t kReferencesInAdvance = 64;

// Trivially destructible, so it can be read on the thread until its very
// end, after the keeper below has emptied it.
struct ThreadEntry {
    CompiledPattern* pattern;
    uint32_t generation;
    int32_t held; // references held in advance; at least 1 while pattern is set
};

thread_local ThreadEntry tEntry = {nullptr, 0, 0};

void GiveBack(ThreadEntry& entry) {
    if (entry.pattern)
        DropReferences(entry.pattern, entry.held);
    entry = {nullptr, 0, 0};
}

// Gives the thread's references back when the thread ends.
struct EntryKeeper {
    ~EntryKeeper() { GiveBack(tEntry); }
    bool made = false;
};

thread_local EntryKeeper tKeeper;

} // namespace

CompiledPattern* ThreadLastHit(uint32_t generation) {
    const ThreadEntry& entry = tEntry;
    return entry.pattern && entry.generation == generation ? entry.pattern : nullptr;
}

void ShareThreadLastHit(PatternHandle& handle) {
    ThreadEntry& entry = tEntry;
    if (handle.Get() == entry.pattern)
        return;
    if (entry.held == 1) {
        entry.pattern->refCount.fetch_add(kReferencesInAdvance, std::memory_order_relaxed);
        entry.held += kReferencesInAdvance;
    }
    --entry.held;
    handle.Adopt(entry.pattern);
}

void RememberThreadLastHit(CompiledPattern* pattern, uint32_t generation) {
    ThreadEntry& entry = tEntry;
    if (entry.pattern != pattern) {
        tKeeper.made = true; // on the thread's first remembered pattern
        GiveBack(entry);
        pattern->refCount.fetch_add(kReferencesInAdvance, std::memory_order_relaxed);
        entry.pattern = pattern;
        entry.held = kReferencesInAdvance;
    }
    entry.generation = generation;
}

bool KeepThreadReference(CompiledPattern* pattern) {
    ThreadEntry& entry = tEntry;
    if (entry.pattern != pattern)
        return false;
    ++entry.held;
    return true;
}

int32_t ThreadReferencesHeld(const CompiledPattern& pattern) {
    return tEntry.pattern == &pattern ? tEntry.held : 0;
}
