// TFlexHashMapImp against std::unordered_map: 1 000 000 inserts, finds and
// removes of file-name keys, in one run with the repetitions interleaved.
// Both sides hash with TFileName's Hash and compare with its IsEqual (names
// alone), and both make one allocation per entry: the map its element, the
// standard map its node. The ratios (above 1: the framework is faster) are
// printed at the end as a markdown table.

#include "bench_report.h"
#include "framework/files/file_name.h"
#include "framework/objects/flex_hash_map.h"
#include "framework/strings/tstring.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kKeys = 1000000;

struct NameHash {
    size_t operator()(const TFileName& name) const { return name.Hash(); }
};
struct NameEqual {
    bool operator()(const TFileName& a, const TFileName& b) const { return a.IsEqual(&b, 1); }
};
using StdMap = std::unordered_map<TFileName, int, NameHash, NameEqual>;

// A million distinct paths of the kind an audio project holds. The name hash
// keeps only what the last eight characters contribute, so the names differ
// there: with a common extension after the number, a hundred names would
// share each hash on both sides alike.
const std::vector<TFileName>& Keys() {
    static const std::vector<TFileName> keys = [] {
        std::vector<TFileName> built;
        built.reserve(kKeys);
        char text[96];
        for (int i = 0; i < kKeys; ++i) {
            std::snprintf(text, sizeof text, "C:\\Projects\\Session %03d\\Audio\\Take %07d",
                          i % 997, i);
            built.emplace_back(TString<WideChar>(text));
        }
        return built;
    }();
    return keys;
}

void FillFlex(TFlexHashMapImp& map) {
    for (const TFileName& key : Keys())
        map.Insert(new TFileName(key));
}

void FillStd(StdMap& map) {
    int value = 0;
    for (const TFileName& key : Keys())
        map.emplace(key, value++);
}

void BM_InsertFlex(benchmark::State& state) {
    for (auto _ : state) {
        TFlexHashMapImp map;
        FillFlex(map);
        benchmark::DoNotOptimize(map.Head());
        state.PauseTiming();
        map.DeleteAll();
        state.ResumeTiming();
    }
}

void BM_InsertStd(benchmark::State& state) {
    for (auto _ : state) {
        StdMap map;
        FillStd(map);
        benchmark::DoNotOptimize(map.size());
        state.PauseTiming();
        map.clear();
        state.ResumeTiming();
    }
}

void BM_FindFlex(benchmark::State& state) {
    TFlexHashMapImp map;
    FillFlex(map);
    for (auto _ : state)
        for (const TFileName& key : Keys())
            benchmark::DoNotOptimize(map.Find(key));
}

void BM_FindStd(benchmark::State& state) {
    StdMap map;
    FillStd(map);
    for (auto _ : state)
        for (const TFileName& key : Keys())
            benchmark::DoNotOptimize(map.find(key));
}

void BM_RemoveFlex(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TFlexHashMapImp map;
        FillFlex(map);
        state.ResumeTiming();
        for (const TFileName& key : Keys())
            map.RemoveAndDelete(map.Find(key));
        benchmark::DoNotOptimize(map.Count());
    }
}

void BM_RemoveStd(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        StdMap map;
        FillStd(map);
        state.ResumeTiming();
        for (const TFileName& key : Keys())
            map.erase(key);
        benchmark::DoNotOptimize(map.size());
    }
}

struct Operation {
    const char* name;
    const char* flex;
    const char* standard;
};
constexpr Operation kOperations[] = {
    {"insert", "BM_InsertFlex", "BM_InsertStd"},
    {"find", "BM_FindFlex", "BM_FindStd"},
    {"remove", "BM_RemoveFlex", "BM_RemoveStd"},
};

constexpr int kIterations = 2;
constexpr int kRepetitions = 5;

void Register(const char* name, void (*function)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kIterations)
        ->Repetitions(kRepetitions);
}

// The name the library reports a registered benchmark under.
std::string RunName(const char* name) {
    return std::string(name) + "/iterations:" + std::to_string(kIterations) +
           "/repeats:" + std::to_string(kRepetitions);
}

void Publish(const kv::bench::RepetitionTimes& times) {
    kv::bench::MarkdownReport report("TFlexHashMapImp against std::unordered_map");
    report.Line("1 000 000 file-name keys; times per 10^6 operations in ms, medians of "
                "5 interleaved repetitions (lowest–highest); ratio above 1: the framework is "
                "faster.");
    std::vector<std::vector<std::string>> rows;
    for (const Operation& operation : kOperations)
        rows.push_back({operation.name,
                        kv::bench::FigureText(times.Time(RunName(operation.flex)), "%.0f"),
                        kv::bench::FigureText(times.Time(RunName(operation.standard)), "%.0f"),
                        kv::bench::FigureText(
                            times.Ratio(RunName(operation.standard), RunName(operation.flex)))});
    report.Table({"operation", "TFlexHashMapImp ms", "std::unordered_map ms", "ratio"}, rows);
    report.Publish();
}

} // namespace

int main(int argc, char** argv) {
    Keys();
    Register("BM_InsertFlex", BM_InsertFlex);
    Register("BM_InsertStd", BM_InsertStd);
    Register("BM_FindFlex", BM_FindFlex);
    Register("BM_FindStd", BM_FindStd);
    Register("BM_RemoveFlex", BM_RemoveFlex);
    Register("BM_RemoveStd", BM_RemoveStd);
    kv::bench::RepetitionTimes times;
    kv::bench::RunInterleaved(argc, argv, times);
    Publish(times);
    return 0;
}
