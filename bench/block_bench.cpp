// BlockCopy, BlockMove and BlockZero at every dispatch level this processor
// can run, against memcpy, memmove and memset, at 64 bytes to 64 MiB; copies
// also with the source one byte off its alignment.
//
// The C library's call and each level are separate runs of the same work on
// the same areas, repeated nine times in random order, so that repetition i
// of each ran close in time; the tables at the end give each level's
// throughput as a ratio to the C library's, the median of the repetitions'
// ratios with their spread.

#include "bench_report.h"
#include "framework/memory/block.h"
#include "framework/memory/block_dispatch.h"
#include "framework/memory/processor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Byte = unsigned char;

constexpr int32_t kSizes[] = {64, 256, 1 << 10, 8 << 10, 64 << 10, 1 << 20, 64 << 20};
constexpr int32_t kBatchBytes = 64 << 10; // calls per iteration: enough to time reliably

enum class Operation { Copy, CopyUnaligned, Move, Zero };

struct OperationInfo {
    Operation operation;
    const char* name;
    const char* peer;
};

const OperationInfo kOperations[] = {
    {Operation::Copy, "copy", "memcpy"},
    {Operation::CopyUnaligned, "copy, source 1 byte off", "memcpy"},
    {Operation::Move, "move up 4 bytes", "memmove"},
    {Operation::Zero, "zero", "memset"},
};

// Two 64-byte aligned areas large enough for the largest size, written once
// so that their pages exist before the first run. They are half a page apart
// modulo the page size: at a whole number of pages, every load would seem to
// depend on a store just made and stall all routines alike.
struct Areas {
    Areas() : storage(2 * kLargest + kHalfPage + 128) {
        const auto address = reinterpret_cast<uintptr_t>(storage.data());
        source = storage.data() + (64 - address % 64) % 64;
        destination = source + kLargest + 64 + kHalfPage;
        for (size_t i = 0; i < storage.size(); ++i)
            storage[i] = static_cast<Byte>(i % 251 + 1);
    }
    static constexpr int32_t kLargest = 64 << 20;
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

constexpr int32_t kLibrary = -1;

// One iteration is a batch of calls of the C library (level kLibrary) or of
// the primitive with DispatchLevel set to `level`.
void Measure(benchmark::State& state, Operation operation, int32_t level, int32_t n) {
    Areas& areas = TheAreas();
    const int32_t calls = n < kBatchBytes ? kBatchBytes / n : 1;
    const int32_t startUpLevel = DispatchLevel;
    if (level != kLibrary)
        DispatchLevel = level;
    for (auto _ : state) {
        for (int32_t i = 0; i < calls; ++i) {
            if (level == kLibrary)
                RunLibrary(operation, n, areas.source, areas.destination);
            else
                RunFramework(operation, n, areas.source, areas.destination);
            benchmark::ClobberMemory();
        }
    }
    DispatchLevel = startUpLevel;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * calls * n);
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

// The targets the primitives are held to, as ratios to the C library's
// throughput, for the level this processor uses; 0 where none is set.
// A caller's loop of copies of 64 or 256 bytes pays only BlockCopy's inline
// size tests beyond the C library's call.
double CopyTarget(const OperationInfo& info, int32_t n) {
    const bool copy =
        info.operation == Operation::Copy || info.operation == Operation::CopyUnaligned;
    if (copy && n <= 256)
        return 0.95;
    if (copy && n <= (1 << 10))
        return 0.9;
    if (info.operation == Operation::CopyUnaligned && n <= (64 << 10))
        return 0.95;
    return 0;
}

void Publish(const kv::bench::RepetitionTimes& times, const std::vector<int32_t>& levels) {
    using kv::bench::FigureText;
    for (const OperationInfo& info : kOperations) {
        std::vector<std::string> header = {"size", std::string(info.peer) + " GB/s"};
        for (const int32_t level : levels)
            header.push_back("level " + std::to_string(level) +
                             (level == DispatchLevel ? " (selected)" : ""));
        header.push_back("target (selected level)");
        std::vector<std::vector<std::string>> rows;
        for (const int32_t n : kSizes) {
            const kv::bench::Figure peer = times.Time(RunName(info, kLibrary, n));
            const int32_t calls = n < kBatchBytes ? kBatchBytes / n : 1;
            char rate[32] = "not run";
            if (peer.Measured())
                std::snprintf(rate, sizeof rate, "%.2f", double(calls) * n / peer.median);
            std::vector<std::string> row = {SizeText(n), rate};
            for (const int32_t level : levels)
                row.push_back(
                    FigureText(times.Ratio(RunName(info, kLibrary, n), RunName(info, level, n))));
            const double target = CopyTarget(info, n);
            char goal[48] = "-";
            if (target > 0)
                std::snprintf(goal, sizeof goal, "%.2f: %s", target,
                              kv::bench::Verdict(times.Ratio(RunName(info, kLibrary, n),
                                                             RunName(info, DispatchLevel, n)),
                                                 target, true));
            row.push_back(goal);
            rows.push_back(row);
        }
        kv::bench::MarkdownReport report(std::string("Block primitives: ") + info.name +
                                         ", throughput as a ratio to " + info.peer);
        char line[160];
        std::snprintf(line, sizeof line,
                      "The C library's time over the level's, median of the paired repetitions "
                      "(lowest–highest); above 1 is faster. Processor code 0x%X selects level %d.",
                      ProcessorCode(ReadCpuid()), DispatchLevel);
        report.Line(line);
        report.Table(header, rows);
        report.Publish();
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<int32_t> levels = RunnableLevels();
    std::vector<int32_t> runners = {kLibrary};
    runners.insert(runners.end(), levels.begin(), levels.end());
    for (const OperationInfo& info : kOperations)
        for (const int32_t n : kSizes)
            for (const int32_t level : runners)
                benchmark::RegisterBenchmark(RunName(info, level, n).c_str(), Measure,
                                             info.operation, level, n);
    // Nine repetitions of every run: the small copies differ from the C
    // library by a few per cent, less than a loaded machine moves single runs.
    kv::bench::RepetitionTimes times;
    kv::bench::RunInterleaved(argc, argv, times,
                              {"--benchmark_repetitions=9", "--benchmark_min_time=0.04"});
    Publish(times, levels);
    return 0;
}
