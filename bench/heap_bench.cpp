// DefaultHeap against the C library's allocator, mimalloc and jemalloc:
// allocate-and-free pairs of fixed sizes, a random mix of sizes up to 64 KiB
// over a live set of 10 000 blocks, the same mix on 4 threads with blocks
// freed by other threads than the ones that allocated them, and the address
// space and committed memory per live byte of that live set (at its end, at
// its peak, and what stays once it is freed). Every figure is
// printed as a ratio to the C library, in markdown tables at the end.
//
// The peers are called through their own names: the C library's through its
// internal entry points, as the process's malloc is jemalloc's here;
// mimalloc's from its library, loaded privately.

#include "bench_report.h"
#include "framework/memory/heap.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* block);
void* mallocx(size_t size, int flags);
void dallocx(void* block, int flags);
}

namespace {

struct Allocator {
    const char* name;
    void* (*allocate)(size_t size);
    void (*release)(void* block);
};

void* (*MiMalloc)(size_t size);
void (*MiFree)(void* block);

bool LoadMimalloc() {
    void* library = dlopen(KV_MIMALLOC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    MiMalloc = reinterpret_cast<void* (*)(size_t)>(dlsym(library, "mi_malloc"));
    MiFree = reinterpret_cast<void (*)(void*)>(dlsym(library, "mi_free"));
    return MiMalloc && MiFree;
}

const Allocator kAllocators[] = {
    {"glibc", __libc_malloc, __libc_free},
    {"DefaultHeap", [](size_t size) { return DefaultHeap.Allocate(size); }, FreeBlock},
    {"mimalloc", [](size_t size) { return MiMalloc(size); }, [](void* block) { MiFree(block); }},
    {"jemalloc", [](size_t size) { return mallocx(size, 0); },
     [](void* block) { dallocx(block, 0); }},
};
const Allocator& kBaseline = kAllocators[0];

constexpr uint32_t kLiveBlocks = 10000;
constexpr uint32_t kLargestMixSize = 64 * 1024;
constexpr uint32_t kPlanSteps = 1 << 16;
constexpr int kThreads = 4;

// The random mix: sizes spread evenly over the orders of magnitude from 8
// bytes to 64 KiB, and the live-set slot each step replaces.
struct MixPlan {
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> slots;

    MixPlan() : sizes(kPlanSteps), slots(kPlanSteps) {
        std::mt19937 random(42);
        std::uniform_real_distribution<double> exponent(3.0, std::log2(kLargestMixSize));
        for (uint32_t i = 0; i < kPlanSteps; ++i) {
            sizes[i] = static_cast<uint32_t>(std::exp2(exponent(random)));
            slots[i] = random() % kLiveBlocks;
        }
    }
};

const MixPlan& Plan() {
    static const MixPlan plan;
    return plan;
}

void* AllocateTouched(const Allocator& allocator, uint32_t size) {
    auto* block = static_cast<uint8_t*>(allocator.allocate(size));
    block[0] = 1;
    block[size - 1] = 1;
    return block;
}

void Pairs(benchmark::State& state, const Allocator* allocator, uint32_t size) {
    for (auto _ : state) {
        void* block = allocator->allocate(size);
        benchmark::DoNotOptimize(block);
        allocator->release(block);
    }
    state.SetItemsProcessed(state.iterations());
}

void Mix(benchmark::State& state, const Allocator* allocator) {
    const MixPlan& plan = Plan();
    std::vector<void*> live(kLiveBlocks);
    for (uint32_t i = 0; i < kLiveBlocks; ++i)
        live[i] = AllocateTouched(*allocator, plan.sizes[i]);
    uint32_t step = 0;
    for (auto _ : state) {
        const uint32_t at = step++ % kPlanSteps;
        allocator->release(live[plan.slots[at]]);
        live[plan.slots[at]] = AllocateTouched(*allocator, plan.sizes[at]);
    }
    state.SetItemsProcessed(state.iterations());
    for (void* block : live)
        allocator->release(block);
}

constexpr size_t kAllocatorCount = sizeof kAllocators / sizeof kAllocators[0];

// One live set per allocator for the threads of its runs: each step puts a
// new block in a slot and frees the block it finds there, mostly one that
// another thread allocated. Each run fills it first and empties it at its
// end, so that no run leaves its blocks to the runs after it: the single
// mix, interleaved with these runs, would otherwise find twice its live set
// in the heap.
std::vector<std::atomic<void*>> SharedLive[kAllocatorCount];

std::vector<std::atomic<void*>>& SharedLiveOf(const Allocator& allocator) {
    return SharedLive[&allocator - kAllocators];
}

void ThreadedMix(benchmark::State& state, const Allocator* allocator) {
    const MixPlan& plan = Plan();
    std::vector<std::atomic<void*>>& live = SharedLiveOf(*allocator);
    uint32_t step = static_cast<uint32_t>(state.thread_index()) * (kPlanSteps / kThreads);
    for (auto _ : state) {
        const uint32_t at = step++ % kPlanSteps;
        void* old = live[plan.slots[at]].exchange(AllocateTouched(*allocator, plan.sizes[at]));
        if (old)
            allocator->release(old);
    }
    state.SetItemsProcessed(state.iterations());
}

template <size_t Index> void FillSharedLive(const benchmark::State&) {
    const MixPlan& plan = Plan();
    std::vector<std::atomic<void*>>& live = SharedLive[Index];
    for (uint32_t i = 0; i < kLiveBlocks; ++i)
        live[i] = AllocateTouched(kAllocators[Index], plan.sizes[i]);
}

template <size_t Index> void DrainSharedLive(const benchmark::State&) {
    for (std::atomic<void*>& slot : SharedLive[Index]) {
        if (void* block = slot.exchange(nullptr))
            kAllocators[Index].release(block);
    }
}

using RunHook = void (*)(const benchmark::State&);
constexpr RunHook kFillSharedLive[] = {FillSharedLive<0>, FillSharedLive<1>, FillSharedLive<2>,
                                       FillSharedLive<3>};
constexpr RunHook kDrainSharedLive[] = {DrainSharedLive<0>, DrainSharedLive<1>, DrainSharedLive<2>,
                                        DrainSharedLive<3>};
static_assert(sizeof kFillSharedLive / sizeof kFillSharedLive[0] == kAllocatorCount &&
                  sizeof kDrainSharedLive / sizeof kDrainSharedLive[0] == kAllocatorCount,
              "one fill and one drain per allocator");

struct Footprint {
    double addressSpace; // bytes per live byte
    double committed;
    double peakCommitted; // the highest resident growth during the mix, per live byte
    double leftCommitted; // resident growth left once every block is freed, per live byte
};

// Virtual size and resident size of the process, in bytes.
struct ProcessMemory {
    double virtualBytes = 0;
    double residentBytes = 0;
};

ProcessMemory ReadProcessMemory() {
    ProcessMemory memory;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        unsigned long pagesVirtual = 0, pagesResident = 0;
        if (std::fscanf(file, "%lu %lu", &pagesVirtual, &pagesResident) == 2)
            memory = {pagesVirtual * 4096.0, pagesResident * 4096.0};
        std::fclose(file);
    }
    return memory;
}

// Runs the mix to a steady live set, every block written in full so that
// all its pages are in use, and compares the process's growth with the live
// bytes.
Footprint MeasureFootprint(const Allocator& allocator) {
    const MixPlan& plan = Plan();
    const ProcessMemory before = ReadProcessMemory();
    std::vector<void*> live(kLiveBlocks);
    std::vector<uint32_t> sizes(kLiveBlocks);
    double peakResident = 0;
    for (uint32_t step = 0; step < 4 * kPlanSteps; ++step) {
        const uint32_t at = step % kPlanSteps;
        const uint32_t slot = step < kLiveBlocks ? step : plan.slots[at];
        if (live[slot])
            allocator.release(live[slot]);
        live[slot] = allocator.allocate(plan.sizes[at]);
        std::memset(live[slot], 0x5A, plan.sizes[at]);
        sizes[slot] = plan.sizes[at];
        if (step % 1024 == 0)
            peakResident = std::max(peakResident, ReadProcessMemory().residentBytes);
    }
    const ProcessMemory after = ReadProcessMemory();
    peakResident = std::max(peakResident, after.residentBytes);
    double liveBytes = 0;
    for (uint32_t size : sizes)
        liveBytes += size;
    for (void* block : live)
        allocator.release(block);
    const ProcessMemory emptied = ReadProcessMemory();
    return {(after.virtualBytes - before.virtualBytes) / liveBytes,
            (after.residentBytes - before.residentBytes) / liveBytes,
            (peakResident - before.residentBytes) / liveBytes,
            (emptied.residentBytes - before.residentBytes) / liveBytes};
}

// The lock's floor: taking and releasing a free lock, twice, as one
// allocate-and-free pair of a locked heap does at the least.
void LockedPairFloor(benchmark::State& state) {
    static uint32_t word;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            benchmark::DoNotOptimize(__atomic_exchange_n(&word, 1, __ATOMIC_SEQ_CST));
            __atomic_store_n(&word, 0, __ATOMIC_RELEASE);
        }
    }
}

constexpr uint32_t kPairSizes[] = {16, 64, 256, 1000};

std::string PairName(uint32_t size, const Allocator& allocator) {
    return "pair " + std::to_string(size) + " bytes/" + allocator.name;
}

std::string MixName(const Allocator& allocator) {
    return std::string("mix, live set 10000/") + allocator.name;
}

std::string ThreadedName(const Allocator& allocator, bool full) {
    return std::string("mix, 4 threads, cross-thread frees/") + allocator.name +
           (full ? "/real_time/threads:" + std::to_string(kThreads) : "");
}

void Register() {
    for (const Allocator& allocator : kAllocators) {
        for (uint32_t size : kPairSizes)
            benchmark::RegisterBenchmark(PairName(size, allocator).c_str(), Pairs, &allocator,
                                         size);
        benchmark::RegisterBenchmark(MixName(allocator).c_str(), Mix, &allocator);
        const size_t index = &allocator - kAllocators;
        benchmark::RegisterBenchmark(ThreadedName(allocator, false).c_str(), ThreadedMix,
                                     &allocator)
            ->Threads(kThreads)
            ->UseRealTime()
            ->Setup(kFillSharedLive[index])
            ->Teardown(kDrainSharedLive[index]);
    }
    benchmark::RegisterBenchmark("two locked exchanges", LockedPairFloor);
}

// Each allocator's throughput as a ratio to the C library's: the C library's
// time over the allocator's, repetition by repetition.
void PublishSpeed(const kv::bench::RepetitionTimes& times) {
    using kv::bench::FigureText;
    std::vector<std::string> header = {"case"};
    for (const Allocator& allocator : kAllocators)
        if (&allocator != &kBaseline)
            header.push_back(allocator.name);
    header.push_back("target for DefaultHeap");
    std::vector<std::vector<std::string>> rows;
    auto row = [&](const std::string& label, auto nameOf, double target) {
        std::vector<std::string> cells = {label};
        kv::bench::Figure ours;
        for (const Allocator& allocator : kAllocators) {
            if (&allocator == &kBaseline)
                continue;
            const kv::bench::Figure figure = times.Ratio(nameOf(kBaseline), nameOf(allocator));
            if (std::string(allocator.name) == "DefaultHeap")
                ours = figure;
            cells.push_back(FigureText(figure));
        }
        char goal[64] = "-";
        if (target > 0)
            std::snprintf(goal, sizeof goal, "%.2f: %s", target,
                          kv::bench::Verdict(ours, target, true));
        cells.push_back(goal);
        rows.push_back(cells);
    };
    for (uint32_t size : kPairSizes)
        row(
            "allocate + free, " + std::to_string(size) + " bytes",
            [size](const Allocator& a) { return PairName(size, a); }, 1.0);
    row("mix, live set of 10 000", MixName, 1.0);
    row(
        "mix, 4 threads, cross-thread frees",
        [](const Allocator& a) { return ThreadedName(a, true); }, 2.0);
    kv::bench::MarkdownReport report("Heaps: throughput as a ratio to glibc malloc/free");
    report.Line("C library's time over the allocator's, median of the paired repetitions "
                "(lowest–highest); above 1 is faster than glibc.");
    report.Table(header, rows);
    report.Line("A locked heap's pair takes and releases its lock twice. Two free locks taken "
                "and released, on this machine: " +
                FigureText(times.Time("two locked exchanges"), "%.1f") +
                " ns; glibc's pair of 64 bytes: " +
                FigureText(times.Time(PairName(64, kBaseline)), "%.1f") + " ns; at most " +
                FigureText(times.Ratio(PairName(64, kBaseline), "two locked exchanges")) +
                " of glibc is open to a pair that takes a lock.");
    report.Publish();
}

constexpr double kCommittedTarget = 1.15; // DefaultHeap's committed per live byte over glibc's

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void PublishFootprints(const std::map<std::string, Footprint>& footprints) {
    std::vector<std::vector<std::string>> rows;
    const Footprint& base = footprints.at(kBaseline.name);
    for (const Allocator& allocator : kAllocators) {
        const Footprint& footprint = footprints.at(allocator.name);
        const double committedRatio = footprint.committed / base.committed;
        std::string verdict = "-";
        if (std::string(allocator.name) == "DefaultHeap")
            verdict = Number(kCommittedTarget) +
                      (committedRatio <= kCommittedTarget ? ": met" : ": missed");
        rows.push_back({allocator.name, Number(footprint.addressSpace), Number(footprint.committed),
                        Number(footprint.addressSpace / base.addressSpace), Number(committedRatio),
                        verdict, Number(footprint.peakCommitted / base.peakCommitted),
                        Number(footprint.leftCommitted)});
    }
    kv::bench::MarkdownReport report("Heaps: memory per live byte of the mix's live set");
    report.Line("One measurement per allocator; lower is less. Committed is the process's "
                "resident growth at the end of the mix, peak the highest growth seen during it; "
                "left is the growth that stays once every block of the live set is freed.");
    report.Table({"allocator", "address space", "committed", "address space / glibc's",
                  "committed / glibc's", "target for DefaultHeap", "peak committed / glibc's",
                  "left after freeing"},
                 rows);
    report.Publish();
}

} // namespace

int main(int argc, char** argv) {
    if (!LoadMimalloc()) {
        std::fprintf(stderr, "cannot load %s\n", KV_MIMALLOC_LIBRARY);
        return 1;
    }
    for (std::vector<std::atomic<void*>>& live : SharedLive)
        live = std::vector<std::atomic<void*>>(kLiveBlocks);
    std::map<std::string, Footprint> footprints;
    for (const Allocator& allocator : kAllocators)
        footprints[allocator.name] = MeasureFootprint(allocator);

    Register();
    // Five repetitions of every run.
    kv::bench::RepetitionTimes times;
    kv::bench::RunInterleaved(argc, argv, times,
                              {"--benchmark_repetitions=5", "--benchmark_min_time=0.1"});
    PublishSpeed(times);
    PublishFootprints(footprints);
    return 0;
}
