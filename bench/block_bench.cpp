// BlockCopy, BlockMove and BlockZero at every dispatch level this processor
// can run, against memcpy, memmove and memset, at 64 bytes to 16 MiB. After
// the runs a table gives each level's throughput as a ratio to the C
// library's at the same size, from the median of five repetitions each.

#include "framework/memory/block.h"
#include "framework/memory/block_dispatch.h"
#include "framework/memory/processor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Byte = unsigned char;

constexpr int32_t kSizes[] = {64, 8 << 10, 64 << 10, 1 << 20, 16 << 20};
constexpr int32_t kLibrary = -1; // "level" of the C library's routine

enum class Operation { Copy, CopyUnaligned, Move, Zero };

struct OperationInfo {
    Operation operation;
    const char* name;
    const char* peer;
};

const OperationInfo kOperations[] = {
    {Operation::Copy, "copy", "memcpy"},
    {Operation::CopyUnaligned, "copy, source +1", "memcpy"},
    {Operation::Move, "move up 4 bytes", "memmove"},
    {Operation::Zero, "zero", "memset"},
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

void RunOnce(Operation operation, bool library, int32_t n, Byte* s, Byte* d) {
    switch (operation) {
    case Operation::Copy:
        if (library)
            std::memcpy(d, s, n);
        else
            BlockCopy(n, s, d);
        break;
    case Operation::CopyUnaligned:
        if (library)
            std::memcpy(d, s + 1, n);
        else
            BlockCopy(n, s + 1, d);
        break;
    case Operation::Move:
        if (library)
            std::memmove(s + 4, s, n);
        else
            BlockMove(n, s, s + 4);
        break;
    case Operation::Zero:
        if (library)
            std::memset(d, 0, n);
        else
            BlockZero(d, n);
        break;
    }
}

void Measure(benchmark::State& state, Operation operation, int32_t level, int32_t n) {
    Areas& areas = TheAreas();
    const int32_t startUpLevel = DispatchLevel;
    if (level != kLibrary)
        DispatchLevel = level;
    for (auto _ : state) {
        RunOnce(operation, level == kLibrary, n, areas.source, areas.destination);
        benchmark::ClobberMemory();
    }
    DispatchLevel = startUpLevel;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

std::string RunName(const OperationInfo& info, int32_t level, int32_t n) {
    const std::string who = level == kLibrary ? info.peer : "level " + std::to_string(level);
    return std::string(info.name) + "/" + who + "/" + std::to_string(n);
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

// The console output, then the ratio table from the same runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<int32_t> levels) : levels_(std::move(levels)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.aggregate_name == "median")
                seconds_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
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
    void PrintRow(const OperationInfo& info, int32_t n) {
        const double library = seconds_[RunName(info, kLibrary, n)];
        std::printf("%-18s %8s %12.2f", info.name, SizeText(n).c_str(),
                    library > 0 ? n / library / 1e9 : 0.0);
        for (const int32_t level : levels_) {
            const double seconds = seconds_[RunName(info, level, n)];
            std::printf("  %8.2f", seconds > 0 ? library / seconds : 0.0);
        }
        std::printf("\n");
    }

    std::vector<int32_t> levels_;
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<int32_t> levels = RunnableLevels();
    levels.insert(levels.begin(), kLibrary);
    for (const OperationInfo& info : kOperations)
        for (const int32_t n : kSizes) {
            for (const int32_t level : levels)
                benchmark::RegisterBenchmark(RunName(info, level, n).c_str(), Measure,
                                             info.operation, level, n)
                    ->MinTime(0.1)
                    ->Repetitions(5)
                    ->ReportAggregatesOnly();
        }
    // Repetitions of all runs in random order, so that a change of machine
    // load during the program does not favour one side of a ratio. Flags on
    // the command line come later and win.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter(RunnableLevels());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
