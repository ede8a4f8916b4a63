// The process's start-up and shut-down as this program lives them: a watcher
// built before the framework's first start-up object and destroyed after its
// last teardown records the stages. The start-up is checked by a test; the
// shut-down, which comes after main, by the watcher itself, which ends the
// program with exit code 1 when the teardowns came in another order, the
// pattern cache was not released first, or a late allocation failed.

#include "framework/memory/heap_memory.h"
#include "framework/objects/list_element.h"
#include "framework/patterns/pattern_cache.h"
#include "framework/platform/init_order.h"
#include "framework/startup/startup_order.h"
#include "framework/strings/tstring.h"
#include "memory/heap_census.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The start-up objects, in the order the process must build them.
const struct {
    int stage;
    const char* objects;
} kStartupOrder[] = {
    {kv::init::AllocationRouting, "allocation routing"},
    {kv::init::Heaps, "the first heap, DefaultHeap, StringHeap"},
    {kv::init::EmptyStrings, "the empty narrow and wide strings"},
    {kv::init::TraceChannel, "the trace channel"},
    {kv::init::DispatchLevel, "DispatchLevel"},
    {kv::init::FileNotifier, "GlobalFileNotifier"},
    {kv::init::OneSizeHeap, "the one-size heap"},
    {kv::init::PatternCacheLock, "PatternCacheLock"},
    {kv::init::PageSize, "the system page size"},
    {kv::init::SpareHeaps, "the two spare heaps"},
    {kv::init::OutOfMemoryHandlers, "the new-handler and unexpected-exception handler"},
    {kv::init::DefaultException, "the start-up thread's id and the default AException"},
    {kv::init::RuntimeContext, "the runtime context"},
};

// Marks of the teardown around the pattern cache's release.
constexpr int kBeforeCacheRelease = 100;
constexpr int kAfterCacheRelease = 101;

// Fixed logs: they are written before the heaps exist and after they are gone.
struct StageLog {
    int stages[64];
    int count;

    void Add(int stage) {
        if (count < 64)
            stages[count++] = stage;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(NameOf(stages[i]));
        return names;
    }
    static std::string NameOf(int stage) {
        if (stage == kBeforeCacheRelease)
            return "(before the pattern cache's release)";
        if (stage == kAfterCacheRelease)
            return "(after the pattern cache's release)";
        for (const auto& entry : kStartupOrder)
            if (entry.stage == stage)
                return entry.objects;
        return "stage " + std::to_string(stage);
    }
};

StageLog gBuilt;
StageLog gTornDown;
bool gCacheMarked = false;
uint32_t gSlotsBeforeRelease = 0;
uint32_t gSlotsAfterRelease = 0;

void Record(int stage, bool built) {
    (built ? gBuilt : gTornDown).Add(stage);
}

std::vector<std::string> StartupNames(bool reversed) {
    std::vector<std::string> names;
    for (const auto& entry : kStartupOrder)
        names.push_back(entry.objects);
    if (reversed)
        return std::vector<std::string>(names.rbegin(), names.rend());
    return names;
}

// Heaps in static storage serve allocations after their teardown.
std::string LateAllocationFault() {
    void* block = AllocateMemory(DefaultHeap, 3000);
    std::memset(block, 0x5A, 3000);
    FreeBlock(block);
    TString<char> text("late");
    text.InsertText(kStringEnd, " at exit");
    if (std::strcmp(text.Text(), "late at exit") != 0)
        return "a string built at exit reads \"" + std::string(text.Text()) + "\"";
    TListElement* element = new TListElement;
    element->Delete();
    return "";
}

std::string TeardownFault() {
    std::vector<std::string> expected;
    if (gCacheMarked)
        expected = {StageLog::NameOf(kBeforeCacheRelease), StageLog::NameOf(kAfterCacheRelease)};
    for (const std::string& name : StartupNames(true))
        expected.push_back(name);
    if (gTornDown.Names() != expected) {
        std::string seen;
        for (const std::string& name : gTornDown.Names())
            seen += "\n  " + name;
        return "teardowns ran in this order:" + seen;
    }
    if (gCacheMarked && gSlotsAfterRelease >= gSlotsBeforeRelease)
        return "the pattern cache kept its patterns until after the runtime context";
    return LateAllocationFault();
}

struct Watcher {
    Watcher() { kv::startup::Trace = Record; }
    ~Watcher() {
        std::string fault = TeardownFault();
        if (!fault.empty()) {
            std::fprintf(stderr, "shut-down: %s\n", fault.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
        std::printf("shut-down: teardowns in reverse order, late allocations served\n");
    }
};

__attribute__((init_priority(101))) Watcher gWatcher;

void MarkBeforeRelease() {
    gSlotsBeforeRelease = TakeCensus(StringHeap).liveSlots;
    gTornDown.Add(kBeforeCacheRelease);
}

void MarkAfterRelease() {
    gSlotsAfterRelease = TakeCensus(StringHeap).liveSlots;
    gTornDown.Add(kAfterCacheRelease);
}

TEST(StartupOrder, TheStartupObjectsAreBuiltInTheirOrder) {
    EXPECT_EQ(gBuilt.Names(), StartupNames(false));
}

// The cache is made by the first compilation, long after start-up, and its
// release is registered then: the exit hooks registered just before and just
// after it see the cache's patterns gone and still there.
TEST(StartupOrder, ThePatternCacheIsReleasedBeforeTheStartupObjects) {
    std::atexit(MarkAfterRelease);
    {
        PatternHandle pattern = CompilePattern(KV_WIDE("take-[0-9]"), false);
        ASSERT_TRUE(pattern->valid);
    }
    std::atexit(MarkBeforeRelease);
    gCacheMarked = true;
}

} // namespace
