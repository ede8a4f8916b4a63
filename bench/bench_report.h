#pragma once
// What every benchmark program reports: the console output while it runs,
// then its figures as markdown tables, printed and, when the environment
// names a file in KV_BENCH_REPORT, appended to that file (cmake/bench.sh
// collects the programs' tables there).
//
// Times are kept per repetition, so a ratio of two benchmarks is the median
// of the ratios of repetitions run side by side (with random interleaving,
// repetition i of each benchmark ran close in time), with their spread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kv::bench {

// A median with the smallest and largest value it was taken from; negative
// when nothing was measured.
struct Figure {
    double median = -1;
    double low = -1;
    double high = -1;

    bool Measured() const { return median >= 0; }
};

inline Figure FigureOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// Collects every repetition's real time per iteration by benchmark name.
class RepetitionTimes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times_[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }

    // Time per iteration of one benchmark (its full name, arguments included).
    Figure Time(const std::string& name) const {
        auto found = times_.find(name);
        return found == times_.end() ? Figure{} : FigureOf(found->second);
    }

    // Time of `numerator` over time of `denominator`, repetition by
    // repetition.
    Figure Ratio(const std::string& numerator, const std::string& denominator) const {
        auto top = times_.find(numerator);
        auto bottom = times_.find(denominator);
        if (top == times_.end() || bottom == times_.end())
            return {};
        size_t n = std::min(top->second.size(), bottom->second.size());
        std::vector<double> ratios;
        for (size_t i = 0; i < n; ++i)
            if (bottom->second[i] > 0)
                ratios.push_back(top->second[i] / bottom->second[i]);
        return FigureOf(ratios);
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

// Runs the registered benchmarks with their repetitions in random order,
// collecting into `times`. `defaults` (flags such as a repetition count or a
// minimum time) come before the command line's, whose flags win.
inline void RunInterleaved(int argc, char** argv, RepetitionTimes& times,
                           std::vector<std::string> defaults = {}) {
    defaults.insert(defaults.begin(), "--benchmark_enable_random_interleaving=true");
    std::vector<char*> arguments(argv, argv + argc);
    for (size_t i = 0; i < defaults.size(); ++i)
        arguments.insert(arguments.begin() + 1 + i, &defaults[i][0]);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
}

// "1.23 (1.10–1.31)", or "not run".
inline std::string FigureText(const Figure& figure, const char* format = "%.2f") {
    if (!figure.Measured())
        return "not run";
    char median[32], low[32], high[32];
    std::snprintf(median, sizeof median, format, figure.median);
    std::snprintf(low, sizeof low, format, figure.low);
    std::snprintf(high, sizeof high, format, figure.high);
    return std::string(median) + " (" + low + "–" + high + ")";
}

// "met" or "missed" for a figure that must be at least (or at most) `target`.
inline const char* Verdict(const Figure& figure, double target, bool higherIsBetter) {
    if (!figure.Measured())
        return "not run";
    bool met = higherIsBetter ? figure.median >= target : figure.median <= target;
    return met ? "met" : "missed";
}

// One section of markdown: a heading, lines of text, tables.
class MarkdownReport {
public:
    explicit MarkdownReport(const std::string& title) { text_ = "### " + title + "\n\n"; }

    void Line(const std::string& line) { text_ += line + "\n"; }

    void Table(const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows) {
        text_ += "\n";
        Row(header);
        text_ += "|";
        for (size_t i = 0; i < header.size(); ++i)
            text_ += "---|";
        text_ += "\n";
        for (const auto& row : rows)
            Row(row);
        text_ += "\n";
    }

    // Prints the section and appends it to the file KV_BENCH_REPORT names.
    void Publish() const {
        std::printf("\n%s", text_.c_str());
        std::fflush(stdout);
        if (const char* path = std::getenv("KV_BENCH_REPORT")) {
            if (FILE* file = std::fopen(path, "a")) {
                std::fputs(text_.c_str(), file);
                std::fclose(file);
            }
        }
    }

private:
    void Row(const std::vector<std::string>& cells) {
        text_ += "|";
        for (const auto& cell : cells)
            text_ += " " + cell + " |";
        text_ += "\n";
    }

    std::string text_;
};

} // namespace kv::bench
