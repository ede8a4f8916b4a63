#include "framework/patterns/pattern_cache.h"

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

// Grows under the lock with every change of the slots: a thread's pattern
// remembered at the current generation is still in slot 0.
std::atomic<uint32_t> gGeneration{0};

uint32_t NextGeneration() {
    const uint32_t next = gGeneration.load(std::memory_order_relaxed) + 1;
    gGeneration.store(next, std::memory_order_release);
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

// The smallest page of memory on both platforms: a read that stays in the
// page of a readable byte cannot fault.
constexpr uintptr_t kPageSize = 4096;

bool WithinPageOf(const WideChar* text, int32_t characters) {
    return (reinterpret_cast<uintptr_t>(text) & (kPageSize - 1)) +
               static_cast<uintptr_t>(characters) * sizeof(WideChar) <=
           kPageSize;
}

// Two characters per load, without a branch between them.
typedef uint32_t __attribute__((may_alias, aligned(alignof(WideChar)))) CharacterPair;

// Whether the first `count` characters are equal, eight at a time. The
// reads of `text` may run on past a shorter key's terminator (the key then
// differs at its terminator all the same), which the caller keeps within the
// page of the key's first character; they are left out of the address
// checks, which would take them for reads past the key.
__attribute__((no_sanitize_address)) bool SameByPairs(const WideChar* cached, const WideChar* text,
                                                      int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const CharacterPair* a = reinterpret_cast<const CharacterPair*>(cached + i);
        const CharacterPair* b = reinterpret_cast<const CharacterPair*>(text + i);
        if (((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) != 0)
            return false;
    }
    for (; i < count; ++i)
        if (cached[i] != text[i])
            return false;
    return true;
}

// The cached text holds no zero, so a shorter key differs at its
// terminator: comparing the cached text with its terminator decides. Near
// the end of the key's page each character of the key is read only after
// those before it matched, so nothing past its terminator is.
bool SameText(const TString<WideChar>& source, const WideChar* text) {
    const WideChar* cached = source.Text();
    const int32_t count = source.Length() + 1;
    if (WithinPageOf(text, count))
        return SameByPairs(cached, text, count);
    for (int32_t i = 0; i < count; ++i)
        if (cached[i] != text[i])
            return false;
    return true;
}

// The flag first, then the text, whose first characters tell most misses
// apart, and the table last.
bool Matches(const CompiledPattern& pattern, const WideChar* text, bool caseSensitive,
             const SpecialCharacters& special) {
    return pattern.caseSensitive == caseSensitive && SameText(pattern.source, text) &&
           pattern.special == special;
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
        changed ? NextGeneration() : gGeneration.load(std::memory_order_relaxed);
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

// A lookup under the lock, and a compilation on a miss.
__attribute__((noinline)) void CompileThroughCache(PatternHandle& handle, const WideChar* text,
                                                   bool caseSensitive,
                                                   const SpecialCharacters& special) {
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

} // namespace

PatternHandle& CompilePattern(PatternHandle& handle, const WideChar* text, bool caseSensitive) {
    static const WideChar kEmpty[] = {0};
    if (!text)
        text = kEmpty;
    const SpecialCharacters& special = handle ? handle->special : kDefaultSpecialCharacters;
    ThreadPatternEntry* entry = ThreadEntry();
    CompiledPattern* last =
        ThreadLastHit(entry, gGeneration.load(std::memory_order_acquire), special);
    if (last && last->caseSensitive == caseSensitive && SameText(last->source, text))
        ShareThreadLastHit(*entry, handle);
    else
        CompileThroughCache(handle, text, caseSensitive, special);
    return handle;
}
