// TString against std::string (appending one character 1 000 000 times,
// copying a 100-character string 1 000 000 times) and ToUtf8/FromUtf8 of
// 1 MiB of mixed text against glibc's iconv, in one run; the ratios are
// printed at the end (above 1: the framework is faster).

#include "framework/strings/tstring.h"
#include "framework/strings/utf8.h"
#include "time_ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRepeats = 1000000;
constexpr size_t kTextBytes = 1 << 20;

void BM_AppendTString(benchmark::State& state) {
    for (auto _ : state) {
        TString<char> text;
        for (int i = 0; i < kRepeats; ++i)
            text.InsertChar(kStringEnd, static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(text.Text());
    }
}
BENCHMARK(BM_AppendTString)->Unit(benchmark::kMillisecond);

void BM_AppendStdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < kRepeats; ++i)
            text.push_back(static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_AppendStdString)->Unit(benchmark::kMillisecond);

const std::string kHundred(100, 'x');

void BM_CopyTString(benchmark::State& state) {
    const TString<char> original(kHundred.c_str());
    for (auto _ : state) {
        for (int i = 0; i < kRepeats; ++i) {
            TString<char> copy(original);
            benchmark::DoNotOptimize(copy.Text());
        }
    }
}
BENCHMARK(BM_CopyTString)->Unit(benchmark::kMillisecond);

void BM_CopyStdString(benchmark::State& state) {
    const std::string original = kHundred;
    for (auto _ : state) {
        for (int i = 0; i < kRepeats; ++i) {
            std::string copy(original);
            benchmark::DoNotOptimize(copy.data());
        }
    }
}
BENCHMARK(BM_CopyStdString)->Unit(benchmark::kMillisecond);

// 1 MiB of single-byte ANSI text: words of ASCII letters mixed with accented
// letters and signs of the upper half, as Western European text has them.
const std::string& AnsiText() {
    static const std::string text = [] {
        const char* const words[] = {"Korvane ",
                                     "caf\xE9 ",
                                     "\xFC"
                                     "ber ",
                                     "na\xEFve ",
                                     "stra\xDF"
                                     "e ",
                                     "\xA9 2026 ",
                                     "se\xF1or ",
                                     "audio ",
                                     "\xC5ngstr\xF6m ",
                                     "track-12 ",
                                     "\xBD dB, ",
                                     "pi\xE8"
                                     "ce. "};
        std::string built;
        for (size_t i = 0; built.size() < kTextBytes; ++i)
            built += words[(i * 7 + i / 5) % (sizeof words / sizeof *words)];
        built.resize(kTextBytes);
        return built;
    }();
    return text;
}

const std::string& Utf8Text() {
    static const std::string text = [] {
        TString<char> utf8 = MakeUtf8(AnsiText().c_str());
        return std::string(utf8.Text(), static_cast<size_t>(utf8.Length()));
    }();
    return text;
}

void BM_ToUtf8(benchmark::State& state) {
    const std::string& ansi = AnsiText();
    TString<char> utf8;
    for (auto _ : state) {
        ToUtf8(utf8, ansi.c_str());
        benchmark::DoNotOptimize(utf8.Text());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ansi.size()));
}
BENCHMARK(BM_ToUtf8)->Unit(benchmark::kMillisecond);

void BM_FromUtf8(benchmark::State& state) {
    const std::string& utf8 = Utf8Text();
    TString<char> ansi;
    for (auto _ : state) {
        FromUtf8(utf8.c_str(), ansi);
        benchmark::DoNotOptimize(ansi.Text());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_FromUtf8)->Unit(benchmark::kMillisecond);

// iconv with its output area prepared once, so that only the conversion is
// timed on that side.
void ConvertWithIconv(benchmark::State& state, const char* to, const char* from,
                      const std::string& input) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    std::vector<char> output(input.size() * 2 + 16);
    for (auto _ : state) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* out = output.data();
        size_t outLeft = output.size();
        if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
            state.SkipWithError("iconv failed");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    iconv_close(converter);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void BM_ToUtf8Iconv(benchmark::State& state) {
    ConvertWithIconv(state, "UTF-8", "ISO-8859-1", AnsiText());
}
BENCHMARK(BM_ToUtf8Iconv)->Unit(benchmark::kMillisecond);

void BM_FromUtf8Iconv(benchmark::State& state) {
    ConvertWithIconv(state, "ISO-8859-1", "UTF-8", Utf8Text());
}
BENCHMARK(BM_FromUtf8Iconv)->Unit(benchmark::kMillisecond);

// The peer's time over ours, against the target speed-up.
void PrintRatio(const TimeRatioReporter& reporter, const char* what, const char* peer,
                const char* ours, double target) {
    double ratio = reporter.Ratio(peer, ours);
    if (ratio < 0)
        return;
    std::printf("%-28s %6.2fx  (target %.0fx or more: %s)\n", what, ratio, target,
                ratio >= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimeRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nspeed-up over the peer (peer time / framework time)\n");
    PrintRatio(reporter, "copy vs std::string", "BM_CopyStdString", "BM_CopyTString", 5);
    PrintRatio(reporter, "append vs std::string", "BM_AppendStdString", "BM_AppendTString", 1);
    PrintRatio(reporter, "ToUtf8 vs iconv", "BM_ToUtf8Iconv", "BM_ToUtf8", 1);
    PrintRatio(reporter, "FromUtf8 vs iconv", "BM_FromUtf8Iconv", "BM_FromUtf8", 1);
    benchmark::Shutdown();
    return 0;
}
