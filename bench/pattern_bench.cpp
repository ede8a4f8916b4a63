// Pattern matching against named peers, in one run, with ratios at the end:
// - IsAbsolutePath on share paths (a cached CompilePattern plus a match per
//   call) and MatchPattern with the share pattern against PCRE2's 16-bit
//   pcre2_match on the same texts with the expression compiled once;
// - FindFirst with the CDATA pattern of the XML encoding against Lua's
//   string.find with the same pattern ("%" for "/").

#include "framework/files/path_checks.h"
#include "framework/patterns/narrow_pattern.h"
#include "framework/patterns/pattern_cache.h"
#include "framework/patterns/pattern_matcher.h"
#include "time_ratio_reporter.h"

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <lua.hpp>
#include <pcre2.h>

#include <cstdio>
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

void Pcre2MatchShare(benchmark::State& state) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPcreSharePattern), PCRE2_ZERO_TERMINATED,
                      PCRE2_CASELESS, &error, &offset, nullptr);
    if (!code) {
        state.SkipWithError("pcre2_compile failed");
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
BENCHMARK(Pcre2MatchShare);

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

// Ours over the peer's time: below 1 we are faster.
void PrintRatio(const TimeRatioReporter& reporter, const char* what, const char* ours,
                const char* peer) {
    double ratio = reporter.Ratio(ours, peer);
    if (ratio >= 0)
        std::printf("%-58s %6.2f\n", what, ratio);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimeRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (time of ours / time of the peer; below 1 is faster):\n");
    PrintRatio(reporter, "IsAbsolutePath (cached compile + match) / PCRE2 match",
               "IsAbsolutePathOnShares", "Pcre2MatchShare");
    PrintRatio(reporter, "CompilePattern (cached) + MatchPattern / PCRE2 match",
               "CompileAndMatchShare", "Pcre2MatchShare");
    PrintRatio(reporter, "MatchPattern (compiled once) / PCRE2 match", "MatchShareCompiledOnce",
               "Pcre2MatchShare");
    PrintRatio(reporter, "FindFirst (CDATA) / Lua string.find", "FindFirstCdata", "LuaFindCdata");
    benchmark::Shutdown();
    return 0;
}
