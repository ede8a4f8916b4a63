// TString against std::string (appending one character 1 000 000 times,
// copying a 100-character string 1 000 000 times, as a deep copy and as a
// shared, reference-counted std::shared_ptr<const std::string>) and
// ToUtf8/FromUtf8 of 1 MiB of mixed text against glibc's iconv, in one run
// with the repetitions interleaved; the ratios are published at the end
// (above 1: the framework is faster).

#include "bench_report.h"
#include "framework/strings/tstring.h"
#include "framework/strings/utf8.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One benchmark iteration runs the whole loop of this many operations, so 5 ms per iteration means
// 5 ns per operation. The report's text spells the number out and has to change with it.
constexpr int kRepeats = 1000000;
constexpr size_t kTextBytes = 1 << 20;
constexpr int kRepetitions = 5;

// Repetitions() also adds "/repeats:5" to the reported name. An option that extends the name
// further needs the same addition in RunName, or Publish asks for names that were not reported.
#define KV_STRING_BENCHMARK(function)                                                              \
    BENCHMARK(function)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)

void BM_AppendTString(benchmark::State& state) {
    for (auto _ : state) {
        // The string starts empty in each iteration, so its growth and release are timed as well.
        // The characters cycle from 'a' to 'p': i = 17 gives 17 & 15 = 1, a 'b'.
        TString<char> text;
        for (int i = 0; i < kRepeats; ++i)
            text.InsertChar(kStringEnd, static_cast<char>('a' + (i & 15)));
        // Makes the pointer count as used, so that the compiler cannot drop the loop as dead code.
        benchmark::DoNotOptimize(text.Text());
    }
}
KV_STRING_BENCHMARK(BM_AppendTString);

void BM_AppendStdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < kRepeats; ++i)
            text.push_back(static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(text.data());
    }
}
KV_STRING_BENCHMARK(BM_AppendStdString);

const std::string kHundred(100, 'x');

void BM_CopyTString(benchmark::State& state) {
    const TString<char> original(kHundred.c_str());
    for (auto _ : state) {
        for (int i = 0; i < kRepeats; ++i) {
            // The copy dies at the end of each pass, so a pass times one construction and one
            // destruction, with a single copy alive at a time.
            TString<char> copy(original);
            benchmark::DoNotOptimize(copy.Text());
        }
    }
}
KV_STRING_BENCHMARK(BM_CopyTString);

void BM_CopyStdString(benchmark::State& state) {
    const std::string original = kHundred;
    for (auto _ : state) {
        for (int i = 0; i < kRepeats; ++i) {
            // 100 characters do not fit the in-object buffer of the common standard libraries, so
            // each copy allocates and frees a block.
            std::string copy(original);
            benchmark::DoNotOptimize(copy.data());
        }
    }
}
KV_STRING_BENCHMARK(BM_CopyStdString);

// What users pick for a shared immutable text: copies share one buffer
// through an atomic reference count.
void BM_CopySharedStdString(benchmark::State& state) {
    const auto original = std::make_shared<const std::string>(kHundred);
    for (auto _ : state) {
        for (int i = 0; i < kRepeats; ++i) {
            std::shared_ptr<const std::string> copy(original);
            benchmark::DoNotOptimize(copy.get());
        }
    }
}
KV_STRING_BENCHMARK(BM_CopySharedStdString);

// 1 MiB of single-byte ANSI text: words of ASCII letters mixed with accented
// letters and signs of the upper half, as Western European text has them.
const std::string& AnsiText() {
    static const std::string text = [] {
        // A hex escape takes in all the hex digits that follow it, so some words are split into
        // two literals: in one piece, the 'b' and 'e' after \xFC would join the escape.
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
        // There are twelve words, and the step of 7 shares no factor with 12, so it reaches them
        // all; i / 5 shifts the order so that it does not repeat every 12 words. The indices start
        // 0, 7, 2, 9, 4, 0: for i = 5, (35 + 1) % 12 = 0.
        for (size_t i = 0; built.size() < kTextBytes; ++i)
            built += words[(i * 7 + i / 5) % (sizeof words / sizeof *words)];
        // The last word may run past the size; cutting inside it does no harm because each byte is
        // a whole character.
        built.resize(kTextBytes);
        return built;
    }();
    return text;
}

const std::string& Utf8Text() {
    static const std::string text = [] {
        // The framework's own conversion makes the input for both sides of the decoding
        // comparison, so they read identical bytes.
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
KV_STRING_BENCHMARK(BM_ToUtf8);

void BM_FromUtf8(benchmark::State& state) {
    const std::string& utf8 = Utf8Text();
    TString<char> ansi;
    for (auto _ : state) {
        FromUtf8(utf8.c_str(), ansi);
        benchmark::DoNotOptimize(ansi.Text());
    }
    // Counts the UTF-8 input, which is longer than 1 MiB: the word with \xE9 takes 5 bytes in
    // ANSI, its space included, but 6 in UTF-8.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}
KV_STRING_BENCHMARK(BM_FromUtf8);

// iconv with its output area prepared once, so that only the conversion is
// timed on that side.
void ConvertWithIconv(benchmark::State& state, const char* to, const char* from,
                      const std::string& input) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    // An ISO-8859-1 byte becomes at most two UTF-8 bytes, and the way back shrinks the text, so
    // twice the input is enough in either direction.
    std::vector<char> output(input.size() * 2 + 16);
    for (auto _ : state) {
        // With null pointers iconv converts nothing and only returns the converter to its initial
        // state.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // iconv advances both pointers and lowers both counts, so all four are set anew for each
        // iteration. The cast is needed because its signature takes a char**.
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* out = output.data();
        size_t outLeft = output.size();
        if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
            state.SkipWithError("iconv failed");
            // Leaves the loop, not the function, so that the converter is still closed below.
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
KV_STRING_BENCHMARK(BM_ToUtf8Iconv);

void BM_FromUtf8Iconv(benchmark::State& state) {
    // iconv fails on a character that ISO-8859-1 lacks, so the words in AnsiText must stay within
    // U+00FF.
    ConvertWithIconv(state, "ISO-8859-1", "UTF-8", Utf8Text());
}
KV_STRING_BENCHMARK(BM_FromUtf8Iconv);

struct Comparison {
    const char* what;
    // Function names as given to KV_STRING_BENCHMARK. They are plain text that the compiler does
    // not check, so a renamed benchmark has to be renamed here too.
    const char* ours;
    const char* peer;
    double target; // speed-up to reach, or 0 for none
};

const Comparison kComparisons[] = {
    {"copy vs `std::string` (deep copy)", "BM_CopyTString", "BM_CopyStdString", 5},
    {"copy vs `std::shared_ptr<const std::string>`", "BM_CopyTString", "BM_CopySharedStdString", 0},
    {"append vs `std::string`", "BM_AppendTString", "BM_AppendStdString", 1},
    {"`ToUtf8` vs `iconv`", "BM_ToUtf8", "BM_ToUtf8Iconv", 1},
    {"`FromUtf8` vs `iconv`", "BM_FromUtf8", "BM_FromUtf8Iconv", 1},
};

// The name the library reports a repetition of a registered benchmark under.
std::string RunName(const char* name) {
    return std::string(name) + "/repeats:" + std::to_string(kRepetitions);
}

void Publish(const kv::bench::RepetitionTimes& times) {
    kv::bench::MarkdownReport report("Strings: TString and UTF-8");
    report.Line("One character appended 1 000 000 times; a 100-character string copied "
                "1 000 000 times; 1 MiB of Western European text converted to and from "
                "UTF-8 (`iconv`: ISO-8859-1, output area prepared once). Strings live in "
                "`StringHeap`. Times in ms, medians of 5 interleaved repetitions "
                "(lowest–highest); speed-up = peer time / framework time, above 1 the "
                "framework is faster.");
    std::vector<std::vector<std::string>> rows;
    for (const Comparison& row : kComparisons) {
        // The peer's time goes first: 12 ms against the framework's 4 ms is a speed-up of 3.
        kv::bench::Figure speedUp = times.Ratio(RunName(row.peer), RunName(row.ours));
        char target[32] = "none";
        if (row.target > 0)
            std::snprintf(target, sizeof target, "%.0f or more", row.target);
        rows.push_back({row.what, kv::bench::FigureText(times.Time(RunName(row.ours)), "%.1f"),
                        kv::bench::FigureText(times.Time(RunName(row.peer)), "%.1f"),
                        kv::bench::FigureText(speedUp), target,
                        row.target > 0 ? kv::bench::Verdict(speedUp, row.target, true) : "—"});
    }
    report.Table({"comparison", "framework ms", "peer ms", "speed-up", "target", "verdict"}, rows);
    report.Publish();
}

} // namespace

int main(int argc, char** argv) {
    kv::bench::RepetitionTimes times;
    kv::bench::RunInterleaved(argc, argv, times);
    Publish(times);
    return 0;
}
