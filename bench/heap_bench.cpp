// DefaultHeap against the C library's allocator, mimalloc and jemalloc:
// allocate-and-free pairs of fixed sizes, a random mix of sizes up to 64 KiB
// over a live set of 10 000 blocks, the same mix on 4 threads with blocks
// freed by other threads than the ones that allocated them, and the address
// space and committed memory per live byte of that live set. Every figure is
// printed as a ratio to the C library.
//
// The peers are called through their own names: the C library's through its
// internal entry points, as the process's malloc is jemalloc's here;
// mimalloc's from its library, loaded privately.

#include "framework/memory/heap.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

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
// another thread allocated.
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

void DrainSharedLive(const Allocator& allocator) {
    for (std::atomic<void*>& slot : SharedLiveOf(allocator)) {
        if (void* block = slot.exchange(nullptr))
            allocator.release(block);
    }
}

// Throughput of every run by case and allocator, for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const size_t cut = name.rfind('/');
            const auto rate = run.counters.find("items_per_second");
            if (cut != std::string::npos && rate != run.counters.end())
                throughput[name.substr(0, cut)][name.substr(cut + 1)] = rate->second;
        }
    }

    std::map<std::string, std::map<std::string, double>> throughput;
};

struct Footprint {
    double addressSpace; // bytes per live byte
    double committed;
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
    for (uint32_t step = 0; step < 4 * kPlanSteps; ++step) {
        const uint32_t at = step % kPlanSteps;
        const uint32_t slot = step < kLiveBlocks ? step : plan.slots[at];
        if (live[slot])
            allocator.release(live[slot]);
        live[slot] = allocator.allocate(plan.sizes[at]);
        std::memset(live[slot], 0x5A, plan.sizes[at]);
        sizes[slot] = plan.sizes[at];
    }
    const ProcessMemory after = ReadProcessMemory();
    double liveBytes = 0;
    for (uint32_t size : sizes)
        liveBytes += size;
    for (void* block : live)
        allocator.release(block);
    return {(after.virtualBytes - before.virtualBytes) / liveBytes,
            (after.residentBytes - before.residentBytes) / liveBytes};
}

void PrintRatios(const std::map<std::string, std::map<std::string, double>>& throughput,
                 const std::map<std::string, Footprint>& footprints) {
    std::printf("\nRatios to %s (throughput: higher is faster; memory: lower is less)\n",
                kBaseline.name);
    std::printf("%-34s", "");
    for (const Allocator& allocator : kAllocators)
        std::printf("%12s", allocator.name);
    std::printf("\n");
    for (const auto& [figure, rates] : throughput) {
        const auto base = rates.find(kBaseline.name);
        std::printf("%-34s", figure.c_str());
        for (const Allocator& allocator : kAllocators) {
            const auto rate = rates.find(allocator.name);
            if (base == rates.end() || rate == rates.end())
                std::printf("%12s", "-");
            else
                std::printf("%12.2f", rate->second / base->second);
        }
        std::printf("\n");
    }
    const Footprint& base = footprints.at(kBaseline.name);
    std::printf("%-34s", "address space per live byte");
    for (const Allocator& allocator : kAllocators)
        std::printf("%12.2f", footprints.at(allocator.name).addressSpace / base.addressSpace);
    std::printf("\n%-34s", "committed memory per live byte");
    for (const Allocator& allocator : kAllocators)
        std::printf("%12.2f", footprints.at(allocator.name).committed / base.committed);
    std::printf("\n\nBytes per live byte (address space / committed)\n");
    for (const Allocator& allocator : kAllocators) {
        const Footprint& footprint = footprints.at(allocator.name);
        std::printf("%-14s %6.2f / %6.2f\n", allocator.name, footprint.addressSpace,
                    footprint.committed);
    }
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

    for (const Allocator& allocator : kAllocators) {
        for (uint32_t size : {16u, 64u, 256u, 1000u}) {
            const std::string name = "pair " + std::to_string(size) + " bytes/" + allocator.name;
            benchmark::RegisterBenchmark(name.c_str(), Pairs, &allocator, size)->MinTime(0.2);
        }
        benchmark::RegisterBenchmark((std::string("mix, live set 10000/") + allocator.name).c_str(),
                                     Mix, &allocator)
            ->MinTime(0.3);
        benchmark::RegisterBenchmark(
            (std::string("mix, 4 threads, cross-thread frees/") + allocator.name).c_str(),
            ThreadedMix, &allocator)
            ->Threads(kThreads)
            ->UseRealTime()
            ->MinTime(0.3);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Allocator& allocator : kAllocators)
        DrainSharedLive(allocator);
    PrintRatios(reporter.throughput, footprints);
    return 0;
}
