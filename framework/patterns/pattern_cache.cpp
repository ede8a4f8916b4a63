#include "framework/patterns/pattern_cache.h"

#include "framework/patterns/pattern_compiler.h"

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

void ReleaseCache() {
    CacheLocked locked;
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

// The cached text holds no zero, so a shorter key differs at its
// terminator. Four characters per round; each character of the key is read
// only after those before it matched, so nothing past its terminator is.
bool SameText(const TString<WideChar>& source, const WideChar* text) {
    const WideChar* cached = source.Text();
    const int32_t length = source.Length();
    int32_t i = 0;
    for (; i + 4 <= length; i += 4)
        if (cached[i] != text[i] || cached[i + 1] != text[i + 1] || cached[i + 2] != text[i + 2] ||
            cached[i + 3] != text[i + 3])
            return false;
    for (; i < length; ++i)
        if (cached[i] != text[i])
            return false;
    return text[length] == 0;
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

PatternHandle& CompilePattern(PatternHandle& handle, const WideChar* text, bool caseSensitive) {
    static const WideChar kEmpty[] = {0};
    if (!text)
        text = kEmpty;
    CacheLocked locked;
    PatternCache& cache = Cache();
    const SpecialCharacters& special = handle ? handle->special : kDefaultSpecialCharacters;
    int32_t hit = FindCached(cache, text, caseSensitive, special);
    if (hit >= 0) {
        if (hit > 0)
            MoveToFront(cache, hit);
        handle = cache.slots[0];
        return handle;
    }
    CompileInto(handle, text, caseSensitive);
    if (handle->valid)
        Insert(cache, handle);
    return handle;
}

PatternHandle CompilePattern(const WideChar* text, bool caseSensitive) {
    PatternHandle handle;
    CompilePattern(handle, text, caseSensitive);
    return handle;
}
