// BlockCopy, BlockMove and BlockZero at every dispatch level this processor
// can run, against memcpy, memmove and memset, at 64 bytes to 16 MiB.
//
// Each run alternates batches of the C library's call and the framework's on
// the same areas and times both, so that the ratio of their times is not
// moved by changes of machine load or clock speed during the program. The
// runs are repeated in random order; after them a table gives each level's
// throughput as a ratio to the C library's, the median of the repetitions.

#include "framework/memory/block.h"
#include "framework/memory/block_dispatch.h"
#include "framework/memory/processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Byte = unsigned char;
using Clock = std::chrono::steady_clock;

constexpr int32_t kSizes[] = {64, 8 << 10, 64 << 10, 1 << 20, 16 << 20};
constexpr int32_t kBatchBytes = 64 << 10; // calls per batch: enough to time reliably

enum class Operation { Copy, CopyUnaligned, Move, Zero };

struct OperationInfo {
    Operation operation;
    const char* name;
};

const OperationInfo kOperations[] = {
    {Operation::Copy, "copy"},
    {Operation::CopyUnaligned, "copy, source +1"},
    {Operation::Move, "move up 4 bytes"},
    {Operation::Zero, "zero"},
};

// Two 64-byte aligned areas large enough for the largest size, written once
// so that their pages exist before the first run. They are half a page apart
// modulo the page size: at a whole number of pages, every load would seem to
// depend on a store just made and stall all routines alike.
struct Areas {
    Areas() : storage(2 * kLargest + kHalfPage + 64) {
        const auto address = reinterpret_cast<uintptr_t>(storage.data());
        source = storage.data() + (64 - address % 64) % 64;
        destination = source + kLargest + kHalfPage;
        for (size_t i = 0; i < storage.size(); ++i)
            storage[i] = static_cast<Byte>(i % 251 + 1);
    }
    static constexpr int32_t kLargest = 16 << 20;
    static constexpr int32_t kHalfPage = 2048;
    std::vector<Byte> storage;
    Byte* source;
    Byte* destination;
};

Areas& TheAreas() {
    static Areas areas;
    return areas;
}

void RunLibrary(Operation operation, int32_t n, Byte* s, Byte* d) {
    switch (operation) {
    case Operation::Copy:
        std::memcpy(d, s, n);
        break;
    case Operation::CopyUnaligned:
        std::memcpy(d, s + 1, n);
        break;
    case Operation::Move:
        std::memmove(s + 4, s, n);
        break;
    case Operation::Zero:
        std::memset(d, 0, n);
        break;
    }
}

void RunFramework(Operation operation, int32_t n, Byte* s, Byte* d) {
    switch (operation) {
    case Operation::Copy:
        BlockCopy(n, s, d);
        break;
    case Operation::CopyUnaligned:
        BlockCopy(n, s + 1, d);
        break;
    case Operation::Move:
        BlockMove(n, s, s + 4);
        break;
    case Operation::Zero:
        BlockZero(d, n);
        break;
    }
}

// Seconds for `calls` calls of `run`.
template <class Run> double Time(int32_t calls, Run run) {
    const Clock::time_point start = Clock::now();
    for (int32_t i = 0; i < calls; ++i) {
        run();
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One iteration is a batch of each; the framework's time is the run's time,
// the C library's goes into counters.
void Measure(benchmark::State& state, Operation operation, int32_t level, int32_t n) {
    Areas& areas = TheAreas();
    const int32_t calls = n < kBatchBytes ? kBatchBytes / n : 1;
    const int32_t startUpLevel = DispatchLevel;
    DispatchLevel = level;
    double library = 0, framework = 0;
    for (auto _ : state) {
        library += Time(calls, [&] { RunLibrary(operation, n, areas.source, areas.destination); });
        const double own =
            Time(calls, [&] { RunFramework(operation, n, areas.source, areas.destination); });
        framework += own;
        state.SetIterationTime(own);
    }
    DispatchLevel = startUpLevel;
    const double bytes = static_cast<double>(state.iterations()) * calls * n;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["C lib GB/s"] = bytes / library / 1e9;
    state.counters["ratio"] = library / framework;
}

std::string RunName(const OperationInfo& info, int32_t level, int32_t n) {
    return std::string(info.name) + "/level " + std::to_string(level) + "/" + std::to_string(n);
}

std::vector<int32_t> RunnableLevels() {
    const ProcessorTraits traits = DescribeProcessor(ReadCpuid());
    std::vector<int32_t> levels;
    for (int32_t level = 0; level < kDispatchLevels; ++level)
        if (ProcessorRunsLevel(traits, level))
            levels.push_back(level);
    return levels;
}

std::string SizeText(int32_t n) {
    if (n >= (1 << 20))
        return std::to_string(n >> 20) + " MiB";
    if (n >= (1 << 10))
        return std::to_string(n >> 10) + " KiB";
    return std::to_string(n) + " B";
}

// The console output, then the ratio table from the medians of the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<int32_t> levels) : levels_(std::move(levels)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.aggregate_name == "median")
                medians_[run.run_name.function_name] = {run.counters.at("ratio"),
                                                        run.counters.at("C lib GB/s")};
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nThroughput as a ratio to the C library (above 1: faster). This processor "
                    "uses level %d (processor code 0x%X).\n\n",
                    DispatchLevel, ProcessorCode(ReadCpuid()));
        std::printf("%-18s %8s %12s", "operation", "size", "C lib GB/s");
        for (const int32_t level : levels_)
            std::printf("  level %d%s", level, level == DispatchLevel ? "*" : " ");
        std::printf("\n");
        for (const OperationInfo& info : kOperations)
            for (const int32_t n : kSizes)
                PrintRow(info, n);
    }

private:
    struct Median {
        double ratio, libraryRate;
    };

    void PrintRow(const OperationInfo& info, int32_t n) {
        double libraryRate = 0;
        for (const int32_t level : levels_)
            libraryRate = std::max(libraryRate, medians_[RunName(info, level, n)].libraryRate);
        std::printf("%-18s %8s %12.2f", info.name, SizeText(n).c_str(), libraryRate);
        for (const int32_t level : levels_)
            std::printf("  %8.2f", medians_[RunName(info, level, n)].ratio);
        std::printf("\n");
    }

    std::vector<int32_t> levels_;
    std::map<std::string, Median> medians_;
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<int32_t> levels = RunnableLevels();
    for (const OperationInfo& info : kOperations)
        for (const int32_t n : kSizes)
            for (const int32_t level : levels)
                benchmark::RegisterBenchmark(RunName(info, level, n).c_str(), Measure,
                                             info.operation, level, n)
                    ->UseManualTime()
                    ->MinTime(0.05)
                    ->Repetitions(5)
                    ->ReportAggregatesOnly();
    // Repetitions of all runs in random order; flags on the command line come
    // later and win.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter(levels);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
