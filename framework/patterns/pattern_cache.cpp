#include "framework/patterns/pattern_cache.h"

#include "framework/patterns/pattern_cache_key.h"
#include "framework/patterns/pattern_compiler.h"
#include "framework/patterns/thread_pattern_references.h"

#include <atomic>
#include <cstdlib>
#include <utility>

namespace {

// Holds PatternCacheLock for the lifetime of a scope.
class CacheLocked {
public:
    CacheLocked() { PatternCacheLock.Lock(); }
    ~CacheLocked() { PatternCacheLock.Unlock(); }
    CacheLocked(const CacheLocked&) = delete;
    CacheLocked& operator=(const CacheLocked&) = delete;
};

// Slots in most-recently-used order, slot 0 the newest; each filled slot
// holds one reference. Created by the first compilation, released at exit.
struct PatternCache {
    PatternHandle slots[kPatternCacheSlots];
    int32_t filled = 0;
};

PatternCache* gCache = nullptr;

uint32_t NextGeneration() {
    const uint32_t next = PatternCacheGeneration.load(std::memory_order_relaxed) + 1;
    PatternCacheGeneration.store(next, std::memory_order_release);
    return next;
}

void ReleaseCache() {
    CacheLocked locked;
    NextGeneration();
    GiveUpThreadReferences();
    delete gCache;
    gCache = nullptr;
}

PatternCache& Cache() {
    if (!gCache) {
        gCache = new PatternCache;
        std::atexit(ReleaseCache);
    }
    return *gCache;
}

// The flag first, then the text, whose first characters tell most misses
// apart, and the table last.
bool Matches(const CompiledPattern& pattern, const WideChar* text, bool caseSensitive,
             const SpecialCharacters& special) {
    return pattern.caseSensitive == caseSensitive &&
           SameSourceText(SourceTextOf(pattern.source), text) && pattern.special == special;
}

// Moves the slot at `index` to slot 0; the slots before it move up by one.
void MoveToFront(PatternCache& cache, int32_t index) {
    PatternHandle moved = std::move(cache.slots[index]);
    for (int32_t i = index; i > 0; --i)
        cache.slots[i] = std::move(cache.slots[i - 1]);
    cache.slots[0] = std::move(moved);
}

int32_t FindCached(const PatternCache& cache, const WideChar* text, bool caseSensitive,
                   const SpecialCharacters& special) {
    for (int32_t i = 0; i < cache.filled; ++i)
        if (Matches(*cache.slots[i].Get(), text, caseSensitive, special))
            return i;
    return -1;
}

void Insert(PatternCache& cache, const PatternHandle& handle) {
    if (cache.filled < kPatternCacheSlots)
        ++cache.filled;
    cache.slots[cache.filled - 1] = handle;
    MoveToFront(cache, cache.filled - 1);
}

// After a hit or an insertion under the lock: the pattern in slot 0 becomes
// the thread's.
void RememberFront(const PatternCache& cache, bool changed) {
    const uint32_t generation =
        changed ? NextGeneration() : PatternCacheGeneration.load(std::memory_order_relaxed);
    RememberThreadLastHit(cache.slots[0].Get(), generation);
}

void CompileInto(PatternHandle& handle, const WideChar* text, bool caseSensitive) {
    handle.MakeUnique();
    CompiledPattern& pattern = *handle.Get();
    pattern.source = text;
    pattern.caseSensitive = caseSensitive;
    pattern.FreeProgram();
    pattern.valid = CompileProgram(pattern);
    if (pattern.valid)
        pattern.automaton = PatternAutomaton::Build(pattern);
}

} // namespace

std::atomic<uint32_t> PatternCacheGeneration{0};

void CompileThroughCache(PatternHandle& handle, const WideChar* text, bool caseSensitive,
                         const SpecialCharacters& special) {
    static const WideChar kEmpty[] = {0};
    if (!text)
        text = kEmpty;
    CacheLocked locked;
    PatternCache& cache = Cache();
    int32_t hit = FindCached(cache, text, caseSensitive, special);
    if (hit >= 0) {
        if (hit > 0)
            MoveToFront(cache, hit);
        RememberFront(cache, hit > 0);
        handle = cache.slots[0];
        return;
    }
    CompileInto(handle, text, caseSensitive);
    if (handle->valid) {
        Insert(cache, handle);
        RememberFront(cache, true);
    }
}
