#include "framework/patterns/pattern_cache.h"
#include "framework/patterns/pattern_matcher.h"
#include "framework/patterns/thread_pattern_references.h"
#include "framework/platform/virtual_memory.h"

#include "wide_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Texts of their own for each test, so that the process-wide cache holds
// nothing a test did not put there itself.
WideText Numbered(const char* prefix, int number) {
    return Widen(std::string(prefix) + std::to_string(number));
}

// The references of handles and cache slots.
int32_t References(const PatternHandle& handle) {
    return HandleReferences(*handle.Get());
}

TEST(PatternCache, SharesOnePatternPerTextAndFlag) {
    PatternHandle first = CompilePattern(KV_WIDE("cache-share"), true);
    PatternHandle second = CompilePattern(KV_WIDE("cache-share"), true);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_GE(References(first), 3); // two handles and the cache slot
    // The flag is part of the key, so the same text compiled without case sensitivity gets an
    // entry of its own.
    PatternHandle folded = CompilePattern(KV_WIDE("cache-share"), false);
    EXPECT_NE(folded.Get(), first.Get());
    EXPECT_FALSE(folded->caseSensitive);
    // The key compares texts exactly, whatever the flag.
    PatternHandle upper = CompilePattern(KV_WIDE("CACHE-SHARE"), false);
    EXPECT_NE(upper.Get(), folded.Get());
}

TEST(PatternCache, ForgetsTheLeastRecentlyUsedOfSeventeen) {
    WideText oldest = Numbered("cache-lru-", 0);
    // Holding this handle keeps the first pattern alive after its eviction. Its address therefore
    // cannot be reused, and comparing it with the recompiled pattern's address below is
    // meaningful.
    PatternHandle kept = CompilePattern(oldest.c_str(), true);
    CompiledPattern* original = kept.Get();
    // Each returned handle is a temporary that dies at once, which leaves the cache slot as the
    // sole owner of these patterns.
    for (int i = 1; i <= kPatternCacheSlots; ++i)
        CompilePattern(Numbered("cache-lru-", i).c_str(), true);
    EXPECT_EQ(References(kept), 1); // the cache let go of it
    PatternHandle again = CompilePattern(oldest.c_str(), true);
    EXPECT_NE(again.Get(), original);
    // The sixteen that followed are all still cached.
    for (int i = 2; i <= kPatternCacheSlots; ++i) {
        // Recompiling number 0 has pushed out number 1, so the check starts at 2. Each lookup here
        // is a hit and evicts nothing; the count of 2 is this handle plus the slot.
        PatternHandle handle = CompilePattern(Numbered("cache-lru-", i).c_str(), true);
        EXPECT_EQ(References(handle), 2) << i;
    }
}

TEST(PatternCache, AHitMovesThePatternToTheFront) {
    WideText favourite = Numbered("cache-front-", 0);
    PatternHandle kept = CompilePattern(favourite.c_str(), true);
    // Stops one short of the slot count: the favourite and 15 others fill the 16 slots exactly,
    // with nothing evicted yet.
    for (int i = 1; i < kPatternCacheSlots; ++i)
        CompilePattern(Numbered("cache-front-", i).c_str(), true);
    CompilePattern(kept, favourite.c_str(), true); // a hit: newest again
    CompilePattern(Numbered("cache-front-", 100).c_str(), true);
    EXPECT_EQ(References(kept), 2); // still cached; "cache-front-1" went instead
    PatternHandle second = CompilePattern(Numbered("cache-front-", 1).c_str(), true);
    EXPECT_EQ(References(second), 2); // compiled anew and cached
}

TEST(PatternCache, NeverCachesAnInvalidPattern) {
    PatternHandle first = CompilePattern(KV_WIDE("cache-invalid]"), true);
    PatternHandle second = CompilePattern(KV_WIDE("cache-invalid]"), true);
    EXPECT_FALSE(first->valid);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(References(first), 1);
    // A miss recompiles into the handle's own pattern when nobody shares it.
    CompiledPattern* own = first.Get();
    // This overload takes the handle to fill. Its count is 1, so the pattern object can be reused
    // in place, and the pointer stays the same while the text shrinks from 14 to 13 characters.
    CompilePattern(first, KV_WIDE("cache-invalid"), true);
    EXPECT_EQ(first.Get(), own);
    EXPECT_TRUE(first->valid);
    EXPECT_TRUE(first->source.Length() == 13);
}

TEST(PatternHandle, AssignmentSharesAndReleaseDropsTheReference) {
    PatternHandle a = CompilePattern(KV_WIDE("handle-a"), true);
    PatternHandle b = CompilePattern(KV_WIDE("handle-b"), true);
    int32_t aBefore = References(a);
    int32_t bBefore = References(b);
    PatternHandle target = a;
    EXPECT_EQ(References(a), aBefore + 1);
    target = b;
    EXPECT_EQ(References(a), aBefore);
    EXPECT_EQ(References(b), bBefore + 1);
    PatternHandle& same = target;
    target = same; // the same pattern: nothing changes
    EXPECT_EQ(References(b), bBefore + 1);
    ReleasePattern(target);
    EXPECT_FALSE(target);
    EXPECT_EQ(References(b), bBefore);
    ReleasePattern(target); // a null handle stays null
    EXPECT_FALSE(target);
}

TEST(PatternHandle, MakeUniqueCreatesOrCopies) {
    PatternHandle empty;
    empty.MakeUnique();
    ASSERT_TRUE(empty);
    EXPECT_EQ(References(empty), 1);
    EXPECT_TRUE(empty->caseSensitive);
    EXPECT_FALSE(empty->valid);
    EXPECT_EQ(empty->program, nullptr);
    EXPECT_TRUE(empty->special == kDefaultSpecialCharacters);

    PatternHandle shared = CompilePattern(KV_WIDE("unique-[a-c]x"), false);
    CompiledPattern* original = shared.Get();
    int32_t before = References(shared);
    PatternHandle copy = shared;
    copy.MakeUnique();
    ASSERT_NE(copy.Get(), original);
    EXPECT_EQ(References(copy), 1);
    EXPECT_EQ(HandleReferences(*original), before);
    EXPECT_TRUE(copy->source.Length() == original->source.Length());
    EXPECT_EQ(copy->caseSensitive, original->caseSensitive);
    EXPECT_EQ(copy->valid, original->valid);
    ASSERT_EQ(copy->instructionCount, original->instructionCount);
    EXPECT_NE(copy->program, original->program);
    EXPECT_EQ(std::memcmp(copy->program, original->program,
                          original->instructionCount * sizeof(PatternInstruction)),
              0);
    CompiledPattern* alone = copy.Get();
    copy.MakeUnique(); // already unique
    EXPECT_EQ(copy.Get(), alone);
}

TEST(PatternCache, ServesSeveralThreadsAtOnce) {
    auto work = [](int seed) {
        for (int i = 0; i < 400; ++i) {
            // Each thread cycles through 24 keys, more than the 16 slots, so hits, misses and
            // evictions keep overlapping. Thread 0 reaches number 7 at i = 7 with the flag set,
            // thread 1 at i = 0 with it clear.
            WideText text = Numbered("thread-[a-z]+", (seed * 7 + i) % 24);
            PatternHandle handle = CompilePattern(text.c_str(), (i & 1) != 0);
            PatternHandle other = handle;
            WideText subject = Widen("thread-abc" + std::to_string(i % 24));
            MatchPattern(nullptr, other, nullptr, subject.c_str(), FirstMatch, 0);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();
    PatternHandle check = CompilePattern(KV_WIDE("thread-[a-z]+0"), false);
    int32_t position = -1;
    // The result is the length of the match, not its end: "thread-q0" is 9 characters long and
    // starts at 1, after the "x".
    EXPECT_EQ(MatchPattern(nullptr, check, &position, KV_WIDE("xthread-q0"), FirstMatch, 0), 9);
    EXPECT_EQ(position, 1);
}

// The order of use is the cache's, whichever thread compiled: a hit after
// other threads' compilations moves the pattern to the front.
TEST(PatternCache, AHitAfterAnotherThreadsChangeMovesThePatternToTheFront) {
    WideText favourite = Numbered("cache-other-", 0);
    PatternHandle kept = CompilePattern(favourite.c_str(), true);
    std::thread([] {
        for (int i = 1; i < kPatternCacheSlots; ++i)
            CompilePattern(Numbered("cache-other-", i).c_str(), true);
    }).join();
    CompilePattern(kept, favourite.c_str(), true);
    std::thread([] { CompilePattern(Numbered("cache-other-", 100).c_str(), true); }).join();
    EXPECT_EQ(References(kept), 2); // still cached; "cache-other-1" went instead
    PatternHandle second = CompilePattern(Numbered("cache-other-", 1).c_str(), true);
    EXPECT_EQ(References(second), 2); // compiled anew and cached
}

// The references a thread holds in advance go back when it ends, and a
// handle passed between threads is counted once wherever it is released.
TEST(PatternCache, ThreadsGiveBackTheirReferences) {
    const WideText text = Numbered("cache-thread-", 0);
    PatternHandle passed;
    std::thread([&] {
        PatternHandle first = CompilePattern(text.c_str(), true);
        passed = CompilePattern(text.c_str(), true); // a hit from the thread's entry
    }).join();
    EXPECT_EQ(passed->refCount.load(), 2); // the handle and the cache slot, nothing held
    PatternHandle again = CompilePattern(text.c_str(), true);
    EXPECT_EQ(again.Get(), passed.Get());
    EXPECT_EQ(References(again), 3);
    ReleasePattern(passed);
    EXPECT_EQ(References(again), 2);
}

// Threads that hit a pattern many times hold references to it in advance;
// once they have ended, and once this thread has turned to other patterns,
// only the handle is left.
TEST(PatternCache, EndedThreadsLeaveOnlyTheHandlesReferences) {
    const WideText text = Numbered("cache-held-", 0);
    PatternHandle watched = CompilePattern(text.c_str(), true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) // hits from the thread's entry, each released
                CompilePattern(text.c_str(), true);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(References(watched), 2); // the handle and the cache slot
    for (int i = 1; i <= kPatternCacheSlots; ++i)
        CompilePattern(Numbered("cache-held-", i).c_str(), true);
    EXPECT_EQ(watched->refCount.load(), 1);
}

// A key text at the very end of readable memory: wherever it ends, the
// comparison with a longer cached text reads nothing past it.
class KeyAtTheEndOfMemory {
public:
    KeyAtTheEndOfMemory() {
        const platform::MemoryGeometry geometry = platform::QueryMemoryGeometry();
        reserved_ = geometry.granularity;
        page_ = geometry.pageSize;
        base_ = static_cast<char*>(platform::ReserveAddressSpace(reserved_, false));
        if (base_ && !platform::CommitAddressSpace(base_, page_, false)) {
            platform::ReleaseAddressSpace(base_, 0, reserved_);
            base_ = nullptr;
        }
    }
    ~KeyAtTheEndOfMemory() {
        if (base_)
            platform::ReleaseAddressSpace(base_, page_, reserved_);
    }
    bool Made() const { return base_ != nullptr; }
    // `text` copied so that its terminator is the last character of the page.
    const WideChar* Place(const WideText& text) {
        WideChar* key = reinterpret_cast<WideChar*>(base_ + page_) - (text.size() + 1);
        std::memcpy(key, text.c_str(), (text.size() + 1) * sizeof(WideChar));
        return key;
    }

private:
    char* base_ = nullptr;
    uint32_t page_ = 0;
    uint32_t reserved_ = 0;
};

TEST(PatternCache, ComparesKeysAtTheEndOfMemoryWithoutReadingPastThem) {
    KeyAtTheEndOfMemory memory;
    ASSERT_TRUE(memory.Made());
    const WideText cachedText = Widen("cache-page-[a-z]+-with-a-longer-text-than-the-keys");
    PatternHandle cached = CompilePattern(cachedText.c_str(), true);
    struct Case {
        WideText key;
        bool same;
    };
    const Case cases[] = {
        {Widen("c"), false},
        {Widen("cache-page-"), false},
        {cachedText.substr(0, cachedText.size() - 1), false},
        {cachedText.substr(0, cachedText.size() - 1) + WideChar('z'), false},
        {cachedText + WideChar('s'), false},
        {cachedText, true},
    };
    for (const Case& c : cases) {
        CompilePattern(cachedText.c_str(), true); // the thread's last hit again
        PatternHandle handle = CompilePattern(memory.Place(c.key), true);
        EXPECT_EQ(handle.Get() == cached.Get(), c.same) << c.key.size();
    }
}

} // namespace
