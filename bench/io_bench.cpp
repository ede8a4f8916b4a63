// 256 MiB written through WriteBuffered in write-behind mode (the framework's
// writer thread doing the system calls) against plain sequential 4 MiB write
// calls of the same data to the same file system; 256 MiB read ahead through
// the framework's reader thread against plain sequential 4 MiB reads, both
// from a cold cache and with a consumer that sums every block it gets.
//
// Each write run creates its file afresh and ends when the file is closed
// (for write-behind: once the writer has written the last buffer). The
// producer's own time, until its last buffered write returns, is shown
// beside the write-behind wall time. The writes run twice: with the data
// ready, and with a producer that computes each block before it writes it,
// as a producer of real data does.

#include "bench/bench_report.h"
#include "framework/files/file_access.h"
#include "framework/files/file_write_buffer.h"
#include "framework/files/parallel_reader.h"
#include "framework/files/parallel_writer.h"
#include "framework/platform/thread_id.h"
#include "framework/threads/runtime_context.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Sizes are in bytes and fit in 32 bits: kTotal is 268435456, and kBlocks comes to exactly 64. The
// loops move whole blocks only, so kTotal must stay a multiple of kBlock.
constexpr uint32_t kMiB = 1024 * 1024;
constexpr uint32_t kBlock = 4 * kMiB;
constexpr uint32_t kTotal = 256 * kMiB;
constexpr uint32_t kBlocks = kTotal / kBlock;
// Must not exceed kBlocks, because the first submissions in ReadAhead are not checked against the
// end of the file. At 4 the requests cover 16 MiB.
constexpr int32_t kReadsAhead = 4;
// Changing this means changing "repeats:7" in kRunSuffix too, which is literal text.
constexpr int kRepetitions = 7;
// What the benchmark library appends to a registered name for the settings made in main, so
// "write/plain" is reported as "write/plain/iterations:1/repeats:7/manual_time". If the settings
// and this text differ, the lookups in WriteRow and Publish ask for names that no run has.
const char* const kRunSuffix = "/iterations:1/repeats:7/manual_time";

// The one source buffer of every write run. main fills it and Compute overwrites it, so its
// contents after a computing run are no longer those main put there.
std::vector<uint8_t> gData(kBlock);
std::string gWritePath;
std::string gReadPath;
// Indexed by the `computes` flag: false is 0, true is 1. WriteBehind appends one time per
// iteration and WriteRow summarises them after all runs.
std::vector<double> gProducerTimes[2]; // ms per write-behind run, without and with computing
// Volatile, so storing a sum here counts as a visible effect and the compiler cannot drop the
// consumer's work.
volatile uint32_t gSink;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Goes through std::filesystem::path to get UTF-16 from the narrow path. The temporary string
// behind c_str() lives until the end of the full expression, long enough for the TString to be
// built from it.
TFileName WideName(const std::string& path) {
    return TFileName(TString<WideChar>(std::filesystem::path(path).u16string().c_str()));
}

// The producer's work on block `index` before it writes it.
void Compute(uint32_t index) {
    uint32_t* words = reinterpret_cast<uint32_t*>(gData.data());
    // The multiplication wraps modulo 2^32, and the odd factor gives different indexes different
    // seeds. Index 0 gives seed 0, which the shifts below leave at 0, so that block is all zeros
    // after the same number of steps.
    uint32_t x = index * 2654435761u;
    for (uint32_t i = 0; i < kBlock / 4; ++i) {
        // Each word is made from the one before it, so the 1048576 steps of a block form one
        // dependent chain.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        words[i] = x;
    }
}

// Sums whole 32-bit words with wrap-around; up to three bytes beyond a multiple of four would be
// ignored. The data must be aligned for uint32_t. Addition does not depend on order, so blocks may
// be summed as they arrive.
uint32_t Consume(const void* data, uint32_t count) {
    const uint32_t* words = static_cast<const uint32_t*>(data);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count / 4; ++i)
        sum += words[i];
    return sum;
}

void EvictFromCache(const std::string& path) {
    int file = open(path.c_str(), O_RDONLY);
    // Offset 0 with length 0 covers the file to its end. The advice does not drop pages still
    // waiting to be written, which is why main syncs the read file before any run.
    posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
    close(file);
}

void PlainWrite(benchmark::State& state, bool computes) {
    for (auto _ : state) {
        // The clock covers creating, writing and closing the file, the same span that WriteBehind
        // measures.
        const Clock::time_point start = Clock::now();
        int file = open(gWritePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (uint32_t i = 0; i < kBlocks; ++i) {
            if (computes)
                Compute(i);
            // A short write counts as a failure too, since the run must move the full 256 MiB to
            // be comparable.
            if (write(file, gData.data(), kBlock) != static_cast<ssize_t>(kBlock))
                state.SkipWithError("write failed");
        }
        close(file);
        // The library expects seconds here, while MillisecondsSince gives milliseconds.
        state.SetIterationTime(MillisecondsSince(start) / 1000);
    }
}

void WriteBehind(benchmark::State& state, bool computes) {
    constexpr uint32_t kFlags =
        TFileAccess::kUnbuffered | TFileAccess::kTrackLogicalEnd | TFileAccess::kWriteBehind;
    for (auto _ : state) {
        TFileAccess file;
        const Clock::time_point start = Clock::now();
        if (!file.Open(WideName(gWritePath), platform::FileOpenMode::Create, kFlags))
            state.SkipWithError("open failed");
        for (uint32_t i = 0; i < kBlocks; ++i) {
            if (computes)
                Compute(i);
            WriteBuffered(file, gData.data(), static_cast<int32_t>(kBlock));
        }
        // Must be read before Close, which waits for the buffers still with the writer. Taken
        // later, it would show the wall time again instead of the producer's own share.
        gProducerTimes[computes].push_back(MillisecondsSince(start));
        file.Close();
        // Uses the same start as the producer time but is read after Close, so it includes the
        // writes that were still outstanding.
        state.SetIterationTime(MillisecondsSince(start) / 1000);
    }
}

void PlainRead(benchmark::State& state) {
    // Allocated once outside the loop, so neither the allocation nor the first touch of its pages
    // is timed.
    std::vector<uint8_t> block(kBlock);
    for (auto _ : state) {
        // Done before the clock starts, in every iteration, because the previous pass has brought
        // the file back into the cache.
        EvictFromCache(gReadPath);
        const Clock::time_point start = Clock::now();
        int file = open(gReadPath.c_str(), O_RDONLY);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kBlocks; ++i) {
            if (read(file, block.data(), kBlock) != static_cast<ssize_t>(kBlock))
                state.SkipWithError("read failed");
            sum += Consume(block.data(), kBlock);
        }
        close(file);
        gSink = sum;
        state.SetIterationTime(MillisecondsSince(start) / 1000);
    }
}

// Keeps kReadsAhead requests with the reader; each block is consumed in the
// order it is ready and its request goes back for the next unread block.
void ReadAhead(benchmark::State& state) {
    TParallelReader& reader = ProcessReader();
    for (auto _ : state) {
        EvictFromCache(gReadPath);
        const Clock::time_point start = Clock::now();
        TFileAccess file;
        if (!file.Open(WideName(gReadPath), platform::FileOpenMode::Read, 0))
            state.SkipWithError("open failed");
        // The next block to ask for. While the loop runs without a failure, next - consumed
        // requests are with the reader.
        uint32_t next = 0;
        // Each request is allocated once and then reused; whoever takes it back from the reader
        // must submit it again or delete it. The offset is widened to 64 bits before the
        // multiplication.
        for (; next < static_cast<uint32_t>(kReadsAhead); ++next)
            reader.Submit(new TReadRequest, &file, int64_t{next} * kBlock, kBlock, next);
        uint32_t sum = 0;
        // Has no step of its own: a poll that finds nothing ready must not count as a block.
        for (uint32_t consumed = 0; consumed < kBlocks;) {
            TReadRequest* request = reader.TakeReady();
            if (!request) {
                // With nothing ready, a request among the spares is taken as a failed read and
                // ends the loop, which would otherwise wait for a block that never comes. If there
                // is no spare either, the reads are still under way and the thread yields before
                // polling again.
                if (TReadRequest* spare = reader.TakeSpare()) {
                    delete spare;
                    state.SkipWithError("read failed");
                    break;
                }
                platform::YieldThread();
                continue;
            }
            sum += Consume(request->block.data, static_cast<uint32_t>(request->count));
            ++consumed;
            // Blocks 0 to 3 are submitted up front and the first 60 consumed requests go back for
            // blocks 4 to 63. The last four find next at 64 and are deleted, which empties the
            // pipeline.
            if (next < kBlocks) {
                reader.Submit(request, &file, int64_t{next} * kBlock, kBlock, next);
                ++next;
            } else {
                delete request;
            }
        }
        gSink = sum;
        state.SetIterationTime(MillisecondsSince(start) / 1000);
    }
}

std::string Milliseconds(const kv::bench::Figure& figure) {
    return kv::bench::FigureText(figure, "%.0f");
}

std::string RunName(const char* base) {
    return std::string(base) + kRunSuffix;
}

// Builds both run names from `variant`: "write" gives "write/plain" and "write/write_behind".
// `computes` must belong to the same variant, as it alone selects the producer times. The seven
// cells follow the column order of the table in Publish.
std::vector<std::string> WriteRow(const kv::bench::RepetitionTimes& times, const char* label,
                                  const char* variant, bool computes) {
    const std::string plain = std::string(variant) + "/plain";
    const std::string behind = std::string(variant) + "/write_behind";
    const kv::bench::Figure ratio = times.Ratio(RunName(plain.c_str()), RunName(behind.c_str()));
    return {label,
            Milliseconds(times.Time(RunName(plain.c_str()))),
            Milliseconds(times.Time(RunName(behind.c_str()))),
            Milliseconds(kv::bench::FigureOf(gProducerTimes[computes])),
            kv::bench::FigureText(ratio),
            ">= 1.0",
            kv::bench::Verdict(ratio, 1.0, true)};
}

// Needs the finished runs, both for `times` and for gProducerTimes. The read row leaves producer,
// target and verdict empty, because only the write runs have them.
void Publish(const kv::bench::RepetitionTimes& times) {
    const kv::bench::Figure readRatio =
        times.Ratio(RunName("read/plain"), RunName("read/read_ahead"));
    kv::bench::MarkdownReport report("File I/O: write-behind and read-ahead");
    report.Line("256 MiB in 4 MiB blocks; times in ms (wall), medians of " +
                std::to_string(kRepetitions) +
                " interleaved repetitions (lowest–highest); speed-up = plain time / framework "
                "time, above 1 the framework is faster. Producer: the write-behind producer's "
                "own time until its last WriteBuffered returned.");
    report.Table(
        {"comparison", "plain", "framework", "producer", "speed-up", "target", "verdict"},
        {WriteRow(times, "write, data ready: WriteBuffered write-behind vs write(2)", "write",
                  false),
         WriteRow(times, "write, producer computes each block: the same", "write+compute", true),
         {"read: read-ahead vs read(2), cold cache, consumer sums",
          Milliseconds(times.Time(RunName("read/plain"))),
          Milliseconds(times.Time(RunName("read/read_ahead"))), "",
          kv::bench::FigureText(readRatio), "", ""}});
    report.Publish();
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The process id in both names keeps two runs at the same time from using each other's files.
    gWritePath = (folder / ("kv_io_bench_write_" + std::to_string(getpid()))).string();
    gReadPath = (folder / ("kv_io_bench_read_" + std::to_string(getpid()))).string();
    // The product repeats every 256 bytes and the shifted term moves the pattern on by one every
    // 4096 bytes: byte 0 is 0, byte 4096 is 1.
    for (uint32_t i = 0; i < kBlock; ++i)
        gData[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
    {
        int file = open(gReadPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The read file is this one block 64 times over. It has to be written before the runs,
        // since Compute replaces the contents of gData.
        for (uint32_t i = 0; i < kBlocks; ++i)
            if (write(file, gData.data(), kBlock) != static_cast<ssize_t>(kBlock))
                return 1;
        // Puts the data on the disk so that EvictFromCache can drop its pages; pages not yet
        // written would stay cached and the reads would not be cold.
        fdatasync(file);
        close(file);
    }
    // Both threads must run before the benchmarks, because WriteBehind and ReadAhead hand their
    // work to them.
    ProcessWriter().Start();
    ProcessReader().Start();

    using Body = std::function<void(benchmark::State&)>;
    // The names are looked up again in Publish and WriteRow, so they must be changed together.
    // std::function lets lambdas that fix the `computes` flag stand beside plain functions.
    const std::pair<const char*, Body> runs[] = {
        {"write/plain", [](benchmark::State& s) { PlainWrite(s, false); }},
        {"write/write_behind", [](benchmark::State& s) { WriteBehind(s, false); }},
        {"write+compute/plain", [](benchmark::State& s) { PlainWrite(s, true); }},
        {"write+compute/write_behind", [](benchmark::State& s) { WriteBehind(s, true); }},
        {"read/plain", PlainRead},
        {"read/read_ahead", ReadAhead},
    };
    // One iteration is already a full 256 MiB pass. Manual time makes the library use the values
    // from SetIterationTime, which leaves out evicting the cache. These calls determine the text
    // in kRunSuffix.
    for (const auto& [runName, body] : runs)
        benchmark::RegisterBenchmark(runName, body)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(kRepetitions);
    kv::bench::RepetitionTimes times;
    kv::bench::RunInterleaved(argc, argv, times);
    Publish(times);
    std::filesystem::remove(gWritePath);
    std::filesystem::remove(gReadPath);
    return 0;
}
