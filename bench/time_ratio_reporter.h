#pragma once
// The console output, plus each benchmark's real time per iteration by name
// (the median when repetitions are asked for), for the ratios a benchmark
// program prints after its run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TimeRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred &&
                (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median"))
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Time of `numerator` over time of `denominator`; negative when either
    // did not run.
    double Ratio(const std::string& numerator, const std::string& denominator) const {
        auto top = times_.find(numerator);
        auto bottom = times_.find(denominator);
        if (top == times_.end() || bottom == times_.end() || bottom->second <= 0)
            return -1;
        return top->second / bottom->second;
    }

private:
    std::map<std::string, double> times_;
};
