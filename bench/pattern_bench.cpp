// Pattern matching against named peers, in one run, with ratios in markdown
// tables at the end (five interleaved repetitions, medians with their
// spread):
// - IsAbsolutePath on share paths (a cached CompilePattern plus a match per
//   call) and MatchPattern with the share pattern against PCRE2's 16-bit
//   pcre2_match on the same texts with the expression compiled once, without
//   and with PCRE2's JIT;
// - the share pattern with captures of server and share name (the
//   backtracking engine) against PCRE2's match with the same groups;
// - FindFirst with the CDATA pattern of the XML encoding against Lua's
//   string.find with the same pattern ("%" for "/");
// - worst cases of the matchers, searches that fail from every start, at
//   1 000, 10 000 and 100 000 characters: the time per character stays flat
//   when the work is linear in the text.

#include "bench_report.h"
#include "framework/files/path_checks.h"
#include "framework/patterns/narrow_pattern.h"
#include "framework/patterns/pattern_cache.h"
#include "framework/patterns/pattern_matcher.h"

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <lua.hpp>
#include <pcre2.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

const WideChar* const kSharePaths[] = {
    KV_WIDE("\\\\server\\share\\dir"),
    KV_WIDE("\\\\fileserver01\\Projects\\Audio\\Session 12\\mix.wav"),
    KV_WIDE("\\\\nas/backup"),
    KV_WIDE("\\\\srv"),
};
constexpr int kShareTexts = sizeof kSharePaths / sizeof kSharePaths[0];

// The share pattern in PCRE2's syntax, case-insensitive like the framework's.
const char16_t kPcreSharePattern[] = u"\\\\\\\\[^*?<>:\"/|\\\\]+[\\\\/][^*?<>:\"/|\\\\]+";

// The same with the server and the share name captured.
const WideChar kCapturingSharePattern[] =
    KV_WIDE("\\\\{[^/*/?<>:\"//|\\]+}[\\//]{[^/*/?<>:\"//|\\]+}");
const char16_t kPcreCapturingSharePattern[] =
    u"\\\\\\\\([^*?<>:\"/|\\\\]+)[\\\\/]([^*?<>:\"/|\\\\]+)";

const char* const kCdataValues[] = {
    "<![CDATA[{C:\\Music\\Session 12\\mix.wav}]]>",
    "\t<str><![CDATA[{a longer value with spaces, commas and digits 0123456789}]]></str>",
    "plain text without any section in it at all",
};
constexpr int kCdataTexts = sizeof kCdataValues / sizeof kCdataValues[0];
const char kCdataPattern[] = "<!/[CDATA/[{[^/]]*}/]/]>";
const char kLuaCdataPattern[] = "<!%[CDATA%[{[^%]]*}%]%]>";

void IsAbsolutePathOnShares(benchmark::State& state) {
    for (auto _ : state)
        for (const WideChar* path : kSharePaths)
            benchmark::DoNotOptimize(IsAbsolutePath(path));
    state.SetItemsProcessed(state.iterations() * kShareTexts);
}
BENCHMARK(IsAbsolutePathOnShares);

void CompileAndMatchShare(benchmark::State& state) {
    for (auto _ : state) {
        for (const WideChar* path : kSharePaths) {
            PatternHandle pattern = CompilePattern(kSharePattern, false);
            int32_t start = 0;
            benchmark::DoNotOptimize(MatchPattern(nullptr, pattern, &start, path, FirstMatch, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * kShareTexts);
}
BENCHMARK(CompileAndMatchShare);

void MatchShareCompiledOnce(benchmark::State& state) {
    PatternHandle pattern = CompilePattern(kSharePattern, false);
    for (auto _ : state) {
        for (const WideChar* path : kSharePaths) {
            int32_t start = 0;
            benchmark::DoNotOptimize(MatchPattern(nullptr, pattern, &start, path, FirstMatch, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * kShareTexts);
}
BENCHMARK(MatchShareCompiledOnce);

// Receives the captures of a match; the sum keeps the calls from being
// left out.
void SumCaptures(int32_t number, int32_t first, int32_t last, const WideChar*, uintptr_t sum) {
    *reinterpret_cast<int32_t*>(sum) += number + first + last;
}

void MatchCapturingShare(benchmark::State& state) {
    PatternHandle pattern = CompilePattern(kCapturingSharePattern, false);
    int32_t sum = 0;
    for (auto _ : state) {
        for (const WideChar* path : kSharePaths) {
            int32_t start = 0;
            benchmark::DoNotOptimize(MatchPattern(SumCaptures, pattern, &start, path, FirstMatch,
                                                  reinterpret_cast<uintptr_t>(&sum)));
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kShareTexts);
}
BENCHMARK(MatchCapturingShare);

// pcre2_match of `expression` on the share paths, compiled once, with its JIT
// or without. The match data receives the groups' offsets.
void Pcre2Match(benchmark::State& state, const char16_t* expression, bool jit) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression), PCRE2_ZERO_TERMINATED,
                      PCRE2_CASELESS, &error, &offset, nullptr);
    if (!code) {
        state.SkipWithError("pcre2_compile failed");
        return;
    }
    if (jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
        pcre2_code_free(code);
        state.SkipWithError("PCRE2 has no JIT here");
        return;
    }
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
    std::vector<PCRE2_SIZE> lengths;
    for (const WideChar* path : kSharePaths)
        lengths.push_back(std::char_traits<WideChar>::length(path));
    for (auto _ : state)
        for (int i = 0; i < kShareTexts; ++i)
            benchmark::DoNotOptimize(pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(kSharePaths[i]),
                                                 lengths[i], 0, 0, match, nullptr));
    state.SetItemsProcessed(state.iterations() * kShareTexts);
    pcre2_match_data_free(match);
    pcre2_code_free(code);
}
BENCHMARK_CAPTURE(Pcre2Match, Share, kPcreSharePattern, false);
BENCHMARK_CAPTURE(Pcre2Match, ShareJit, kPcreSharePattern, true);
BENCHMARK_CAPTURE(Pcre2Match, CapturingShare, kPcreCapturingSharePattern, false);
BENCHMARK_CAPTURE(Pcre2Match, CapturingShareJit, kPcreCapturingSharePattern, true);

void FindFirstCdata(benchmark::State& state) {
    TString<char> found;
    for (auto _ : state)
        for (const char* value : kCdataValues) {
            FindFirst(kCdataPattern, value, found);
            benchmark::DoNotOptimize(found.Text());
        }
    state.SetItemsProcessed(state.iterations() * kCdataTexts);
}
BENCHMARK(FindFirstCdata);

void LuaFindCdata(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_getglobal(lua, "string");
    lua_getfield(lua, -1, "find");
    int find = luaL_ref(lua, LUA_REGISTRYINDEX);
    lua_pop(lua, 1);
    for (auto _ : state)
        for (const char* value : kCdataValues) {
            lua_rawgeti(lua, LUA_REGISTRYINDEX, find);
            lua_pushstring(lua, value);
            lua_pushstring(lua, kLuaCdataPattern);
            lua_call(lua, 2, 2);
            benchmark::DoNotOptimize(lua_tointeger(lua, -1));
            lua_pop(lua, 2);
        }
    state.SetItemsProcessed(state.iterations() * kCdataTexts);
    lua_close(lua);
}
BENCHMARK(LuaFindCdata);

// Searches that fail from every start of `state.range(0)` characters.
std::string Repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

void NarrowWorstCase(benchmark::State& state, const std::string& pattern) {
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    TString<char> found;
    for (auto _ : state) {
        FindFirst(pattern.c_str(), text.c_str(), found);
        benchmark::DoNotOptimize(found.Text());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A chain of 199 "?" after a set.
void NarrowOptionalChain(benchmark::State& state) {
    NarrowWorstCase(state, "[^/]]" + Repeated("a?", 199) + "b");
}

// 199 stars and a long tail: the record of tried ways is at its largest.
void NarrowStarsLongTail(benchmark::State& state) {
    NarrowWorstCase(state, Repeated("a*", 199) + "b" + std::string(2600, 'x'));
}

// A pattern without captures and without an automaton (a class), as a
// first-match search.
void WideStarClass(benchmark::State& state) {
    const std::basic_string<WideChar> text(static_cast<size_t>(state.range(0)), 'a');
    PatternHandle pattern = CompilePattern(KV_WIDE("a*/d"), true);
    for (auto _ : state) {
        int32_t start = 0;
        benchmark::DoNotOptimize(
            MatchPattern(nullptr, pattern, &start, text.c_str(), FirstMatch, 0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

constexpr int kWorstCaseLengths[] = {1000, 10000, 100000};

void AtWorstCaseLengths(benchmark::internal::Benchmark* benchmark) {
    for (int length : kWorstCaseLengths)
        benchmark->Arg(length);
    benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(NarrowOptionalChain)->Apply(AtWorstCaseLengths);
BENCHMARK(NarrowStarsLongTail)->Apply(AtWorstCaseLengths);
BENCHMARK(WideStarClass)->Apply(AtWorstCaseLengths);

struct WorstCase {
    const char* what;
    const char* benchmark;
};

const WorstCase kWorstCases[] = {
    {"FindFirst, set and 199 \"a?\", then b", "NarrowOptionalChain"},
    {"FindFirst, 199 \"a*\", b and 2600 x", "NarrowStarsLongTail"},
    {"MatchPattern FirstMatch, \"a*/d\"", "WideStarClass"},
};

// At most this much more time per character at 100 000 than at 1 000.
constexpr double kFlatTarget = 1.5;

struct Comparison {
    const char* what;
    const char* ours;
    const char* peer;
    double target; // at most this ratio; 0: none set
};

// Our time over the peer's, repetition by repetition: below 1 we are faster.
const Comparison kComparisons[] = {
    {"IsAbsolutePath (cached compile + match), share paths", "IsAbsolutePathOnShares",
     "Pcre2Match/Share", 1.0},
    {"IsAbsolutePath (cached compile + match), share paths", "IsAbsolutePathOnShares",
     "Pcre2Match/ShareJit", 1.0},
    {"CompilePattern (cached) + MatchPattern, share pattern", "CompileAndMatchShare",
     "Pcre2Match/Share", 1.0},
    {"CompilePattern (cached) + MatchPattern, share pattern", "CompileAndMatchShare",
     "Pcre2Match/ShareJit", 1.0},
    {"MatchPattern (compiled once), share pattern", "MatchShareCompiledOnce", "Pcre2Match/Share",
     0},
    {"MatchPattern (compiled once), share pattern", "MatchShareCompiledOnce", "Pcre2Match/ShareJit",
     0},
    {"MatchPattern (compiled once), share pattern with two captures", "MatchCapturingShare",
     "Pcre2Match/CapturingShare", 0},
    {"MatchPattern (compiled once), share pattern with two captures", "MatchCapturingShare",
     "Pcre2Match/CapturingShareJit", 0},
    {"FindFirst, CDATA pattern", "FindFirstCdata", "LuaFindCdata", 0},
};

std::string PeerName(const char* peer) {
    const std::string name = peer;
    if (name == "LuaFindCdata")
        return "Lua string.find";
    return std::string("PCRE2 16-bit match, ") +
           (name.size() > 3 && name.compare(name.size() - 3, 3, "Jit") == 0 ? "JIT" : "no JIT");
}

void Publish(const kv::bench::RepetitionTimes& times) {
    std::vector<std::vector<std::string>> rows;
    for (const Comparison& c : kComparisons) {
        const kv::bench::Figure ratio = times.Ratio(c.ours, c.peer);
        char target[48] = "-";
        if (c.target > 0)
            std::snprintf(target, sizeof target, "%.2f: %s", c.target,
                          kv::bench::Verdict(ratio, c.target, false));
        rows.push_back({c.what, PeerName(c.peer), kv::bench::FigureText(ratio), target});
    }
    kv::bench::MarkdownReport report("Patterns: time as a ratio to the peer's");
    report.Line("Our time over the peer's on the same texts, median of the paired repetitions "
                "(lowest–highest); below 1 is faster than the peer.");
    report.Table({"case", "peer", "ratio", "target"}, rows);
    report.Publish();
}

std::string WorstCaseName(const char* benchmark, int length) {
    return std::string(benchmark) + "/" + std::to_string(length);
}

// Nanoseconds per character of one benchmark's time per iteration (in
// microseconds).
std::string PerCharacter(const kv::bench::RepetitionTimes& times, const char* benchmark,
                         int length) {
    kv::bench::Figure figure = times.Time(WorstCaseName(benchmark, length));
    if (figure.Measured())
        for (double* value : {&figure.median, &figure.low, &figure.high})
            *value *= 1000.0 / length;
    return kv::bench::FigureText(figure, "%.1f");
}

void PublishWorstCases(const kv::bench::RepetitionTimes& times) {
    std::vector<std::vector<std::string>> rows;
    for (const WorstCase& c : kWorstCases) {
        std::vector<std::string> row = {c.what};
        for (int length : kWorstCaseLengths)
            row.push_back(PerCharacter(times, c.benchmark, length));
        const int shortest = kWorstCaseLengths[0];
        const int longest = kWorstCaseLengths[std::size(kWorstCaseLengths) - 1];
        kv::bench::Figure growth =
            times.Ratio(WorstCaseName(c.benchmark, longest), WorstCaseName(c.benchmark, shortest));
        if (growth.Measured())
            for (double* value : {&growth.median, &growth.low, &growth.high})
                *value *= static_cast<double>(shortest) / longest;
        char target[48];
        std::snprintf(target, sizeof target, "%.2f: %s", kFlatTarget,
                      kv::bench::Verdict(growth, kFlatTarget, false));
        row.push_back(kv::bench::FigureText(growth));
        row.push_back(target);
        rows.push_back(row);
    }
    kv::bench::MarkdownReport report("Patterns: worst cases, time per text character");
    report.Line("Searches that fail from every start, in nanoseconds per character of the "
                "text; the last ratio is the time per character at 100 000 over that at 1 000 "
                "(1 when the work is linear in the text).");
    report.Table({"case", "1 000", "10 000", "100 000", "100 000 over 1 000", "target"}, rows);
    report.Publish();
}

} // namespace

int main(int argc, char** argv) {
    // Five repetitions of every run.
    kv::bench::RepetitionTimes times;
    kv::bench::RunInterleaved(argc, argv, times,
                              {"--benchmark_repetitions=5", "--benchmark_min_time=0.2"});
    Publish(times);
    PublishWorstCases(times);
    return 0;
}
