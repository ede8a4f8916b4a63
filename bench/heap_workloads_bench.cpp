// The multi-threaded heap workloads (heap_workloads.cpp) under four
// allocators, one process per run so that each run's peak resident set is
// its own: the plain workload program (the C library's allocator), the same
// program with mimalloc or jemalloc put in front of it by LD_PRELOAD, and the
// program linked with the routing (the framework heaps). Runs of every
// workload, thread count and allocator are shuffled within each repetition,
// and each ratio is taken within a repetition.
//   heap_workloads_bench [--repetitions=N]

#include "bench_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kv::bench::Figure;
using kv::bench::FigureOf;
using kv::bench::FigureText;
using kv::bench::MarkdownReport;
using kv::bench::Verdict;

// The least speed-up and the greatest memory ratio wanted of the framework heaps. The report's
// opening text spells out 1.0 and 1.25 by hand, so a change here has to be made there too.
constexpr double kSpeedTarget = 1.0;
constexpr double kResidentTarget = 1.25;

// One way to run the workloads: which executable to start and which library, if any, to load ahead
// of the C library.
struct Allocator {
    const char* name;
    const char* program;
    const char* preload; // null: none
};

// The position in this table is the allocator's identity: it is stored in Key::allocator, and
// kGlibc and kFramework below must keep pointing at their rows. The glibc row also has to stay
// first, because the report's columns for the other allocators start at index 1.
const Allocator kAllocators[] = {
    {"glibc", KV_WORKLOAD_PLAIN, nullptr},
    {"framework", KV_WORKLOAD_ROUTED, nullptr},
    {"mimalloc", KV_WORKLOAD_PLAIN, KV_MIMALLOC_LIBRARY},
    {"jemalloc", KV_WORKLOAD_PLAIN, KV_JEMALLOC_LIBRARY},
};
constexpr size_t kGlibc = 0;
constexpr size_t kFramework = 1;

// These are passed to the workload program as its first argument and must match the names it
// accepts; an unknown name makes it print its usage and exit with 2. The titles below are paired
// with them by index.
const char* const kWorkloads[] = {"server", "producer", "loop", "shifting", "rpmix"};
const char* const kWorkloadTitles[] = {"server, cross-thread frees", "producer and consumers",
                                       "malloc/free loop per thread", "shifting live set",
                                       "many sizes, aligned, realloc"};
const int kThreadCounts[] = {1, 4};

// The three figures mean something only when `ok` is true, since a report that parses halfway can
// leave some of them filled in.
struct Outcome {
    bool ok = false;
    double seconds = 0;
    double peakKib = 0;
    double startKib = 0;
};

// One run: the workload's own report, or a failed outcome (its errors went
// to the console).
Outcome RunOnce(const Allocator& allocator, const char* workload, int threads) {
    std::string command;
    // The shell that popen starts takes the assignment in front of the program's name as applying
    // to that one command, so the library is not loaded into this process or into later runs.
    if (allocator.preload)
        command = std::string("LD_PRELOAD=") + allocator.preload + " ";
    command += std::string(allocator.program) + " " + workload + " " + std::to_string(threads);
    Outcome outcome;
    FILE* output = popen(command.c_str(), "r");
    if (!output)
        return outcome;
    char line[256] = {};
    // The report is a single line, printed at the very end of a run, so this read waits for the
    // workload to finish. pclose then collects the exit status.
    const bool read = std::fgets(line, sizeof line, output) != nullptr;
    const int status = pclose(output);
    // A run counts only if it printed a line, exited with 0 and gave all three numbers. The status
    // is in wait form: a workload that exits with 2 shows up as 512 in the message below.
    outcome.ok = read && status == 0 &&
                 std::sscanf(line, "seconds=%lf peak_kib=%lf start_kib=%lf", &outcome.seconds,
                             &outcome.peakKib, &outcome.startKib) == 3;
    if (!outcome.ok)
        std::fprintf(stderr, "FAILED: %s (status %d)\n", command.c_str(), status);
    return outcome;
}

// Names one configuration: `workload` and `allocator` are indexes into the tables above, while
// `threads` is the thread count itself.
struct Key {
    size_t workload;
    int threads;
    size_t allocator;

    // The map treats keys as equal when neither is less, so all three fields must take part;
    // leaving one out would merge the runs of different configurations.
    bool operator<(const Key& other) const {
        return std::tie(workload, threads, allocator) <
               std::tie(other.workload, other.threads, other.allocator);
    }
};

// Outcomes of every run, by key, in repetition order.
using Outcomes = std::map<Key, std::vector<Outcome>>;

// A per-repetition ratio of one allocator's figure to glibc's; "failed" when
// a run of either failed.
std::string RatioText(const Outcomes& outcomes, Key key, bool speed, double target) {
    const std::vector<Outcome>& mine = outcomes.at(key);
    // Both vectors hold one outcome per repetition, failed runs included, so index i is the same
    // repetition in each.
    const std::vector<Outcome>& glibc = outcomes.at({key.workload, key.threads, kGlibc});
    std::vector<double> ratios;
    for (size_t i = 0; i < mine.size(); ++i) {
        if (!mine[i].ok || !glibc[i].ok)
            return "failed";
        // Speed puts glibc on top and memory puts it below: 2.0 s against 1.6 s gives 1.25, faster
        // than glibc, and 150 MiB against 100 MiB gives 1.5, more memory than glibc.
        ratios.push_back(speed ? glibc[i].seconds / mine[i].seconds
                               : mine[i].peakKib / glibc[i].peakKib);
    }
    const Figure figure = FigureOf(ratios);
    std::string text = FigureText(figure);
    // The targets apply to the framework heaps alone, so the other allocators' cells carry no
    // verdict.
    if (key.allocator == kFramework)
        text += std::string(", ") + Verdict(figure, target, speed);
    return text;
}

// The baseline's absolute figure, in seconds or in MiB (KiB / 1024), to give the ratios beside it
// a scale. One failed repetition turns the whole cell into "failed".
std::string GlibcText(const Outcomes& outcomes, Key key, bool speed) {
    std::vector<double> values;
    for (const Outcome& outcome : outcomes.at(key)) {
        if (!outcome.ok)
            return "failed";
        values.push_back(speed ? outcome.seconds : outcome.peakKib / 1024);
    }
    return FigureText(FigureOf(values), speed ? "%.3f" : "%.1f");
}

// The programs' resident set when main began, which every peak includes.
std::string StartText(const Outcomes& outcomes) {
    std::string text = "Resident set at the start of main, MiB (median of all runs):";
    for (size_t a = 0; a < sizeof kAllocators / sizeof kAllocators[0]; ++a) {
        // Runs of every workload and thread count are pooled, because this figure is taken before
        // the workload starts. Failed runs are left out here instead of spoiling the result.
        std::vector<double> values;
        for (const auto& [key, runs] : outcomes)
            if (key.allocator == a)
                for (const Outcome& outcome : runs)
                    if (outcome.ok)
                        values.push_back(outcome.startKib / 1024);
        text += std::string(a ? ", " : " ") + kAllocators[a].name + " " +
                FigureText(FigureOf(values), "%.1f");
    }
    return text + ".";
}

void Publish(const Outcomes& outcomes, int repetitions) {
    MarkdownReport report("heap_workloads_bench");
    report.Line("Multi-threaded workloads of the kinds allocator benchmark suites use, each run a "
                "process of its own (" +
                std::to_string(repetitions) +
                " repetitions, runs shuffled within each). Speed is glibc's time over the "
                "allocator's, run by run (higher is faster); peak RSS is the allocator's over "
                "glibc's. Targets for the framework heaps: speed at least 1.0, peak RSS at most "
                "1.25.");
    // The headers and the rows below are filled by loops over the same allocators in the same
    // order, which is what keeps each column under its own name.
    std::vector<std::string> speedHeader = {"workload", "threads", "glibc s"};
    std::vector<std::string> residentHeader = {"workload", "threads", "glibc peak MiB"};
    for (size_t a = 1; a < sizeof kAllocators / sizeof kAllocators[0]; ++a) {
        speedHeader.push_back(std::string(kAllocators[a].name) + " speed");
        residentHeader.push_back(std::string(kAllocators[a].name) + " peak RSS");
    }
    std::vector<std::vector<std::string>> speedRows, residentRows;
    for (size_t w = 0; w < sizeof kWorkloads / sizeof kWorkloads[0]; ++w) {
        for (int threads : kThreadCounts) {
            std::vector<std::string> speed = {kWorkloadTitles[w], std::to_string(threads),
                                              GlibcText(outcomes, {w, threads, kGlibc}, true)};
            std::vector<std::string> resident = {kWorkloadTitles[w], std::to_string(threads),
                                                 GlibcText(outcomes, {w, threads, kGlibc}, false)};
            for (size_t a = 1; a < sizeof kAllocators / sizeof kAllocators[0]; ++a) {
                speed.push_back(RatioText(outcomes, {w, threads, a}, true, kSpeedTarget));
                resident.push_back(RatioText(outcomes, {w, threads, a}, false, kResidentTarget));
            }
            speedRows.push_back(speed);
            residentRows.push_back(resident);
        }
    }
    report.Table(speedHeader, speedRows);
    report.Table(residentHeader, residentRows);
    report.Line(StartText(outcomes));
    report.Publish();
}

// The first matching argument wins, and 14 is the length of the prefix. Text that is not a number
// reads as 0 and is raised to 1, so there is at least one repetition; without the option there are
// 5.
int Repetitions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--repetitions=", 14) == 0)
            return std::max(1, std::atoi(argv[i] + 14));
    return 5;
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = Repetitions(argc, argv);
    // Every combination once: 5 workloads, 2 thread counts and 4 allocators make 40 runs per
    // repetition, or 200 at the default count.
    std::vector<Key> keys;
    for (size_t w = 0; w < sizeof kWorkloads / sizeof kWorkloads[0]; ++w)
        for (int threads : kThreadCounts)
            for (size_t a = 0; a < sizeof kAllocators / sizeof kAllocators[0]; ++a)
                keys.push_back({w, threads, a});
    Outcomes outcomes;
    // The fixed seed makes the order of runs repeatable from one invocation to the next with the
    // same library.
    std::mt19937 shuffle(20);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        // Shuffling inside the repetition, not across all of them, keeps the runs that are later
        // divided by each other close in time, so slow drift of the machine affects both alike.
        std::shuffle(keys.begin(), keys.end(), shuffle);
        for (const Key& key : keys) {
            const Outcome outcome =
                RunOnce(kAllocators[key.allocator], kWorkloads[key.workload], key.threads);
            std::printf("%d %s %d %s: %.3f s, %.0f KiB\n", repetition, kWorkloads[key.workload],
                        key.threads, kAllocators[key.allocator].name, outcome.seconds,
                        outcome.peakKib);
            // Output to a pipe or file is buffered, so without this the progress of a long
            // benchmark would show up late.
            std::fflush(stdout);
            // Failed outcomes are stored as well; skipping one would shift later repetitions and
            // pair the wrong runs in RatioText.
            outcomes[key].push_back(outcome);
        }
    }
    Publish(outcomes, repetitions);
    return 0;
}
