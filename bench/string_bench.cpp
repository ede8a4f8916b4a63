// TString against std::string (appending one character 1 000 000 times,
// copying a 100-character string 1 000 000 times, as a deep copy and as a
// shared, reference-counted std::shared_ptr<const std::string>) and
// ToUtf8/FromUtf8 of 1 MiB of mixed text, FromUtf8 also of mostly ASCII and
// of CJK text, against glibc's iconv, in one run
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

// About 1 MiB of text: words picked from `words` in a fixed, irregular
// order, cut back to whole words.
template <size_t N> std::string TextOfWords(const char* const (&words)[N]) {
    std::string built;
    for (size_t i = 0; built.size() < kTextBytes; ++i)
        built += words[(i * 7 + i / 5) % N];
    return built;
}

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
        std::string built = TextOfWords(words);
        built.resize(kTextBytes);
        return built;
    }();
    return text;
}

// 1 MiB of ANSI text as English prose and file names have it: one accented
// letter in about 340 bytes.
const std::string& MostlyAsciiAnsiText() {
    static const std::string text = [] {
        const char* const words[] = {
            "The mixer sends each track to the master bus after its insert effects. ",
            "Open the project folder and choose the take you want to keep; ",
            "recordings land in Audio/Takes/2026-01-04 with their peak files. ",
            "Caf\xE9 session notes: tempo 120, key of A minor, four bars of count-in. ",
            "Export renders the arrangement from the left locator to the right one. "};
        std::string built = TextOfWords(words);
        built.resize(kTextBytes);
        return built;
    }();
    return text;
}

std::string Utf8Of(const std::string& ansi) {
    TString<char> utf8 = MakeUtf8(ansi.c_str());
    return std::string(utf8.Text(), static_cast<size_t>(utf8.Length()));
}

const std::string& Utf8Text() {
    static const std::string text = Utf8Of(AnsiText());
    return text;
}

const std::string& MostlyAsciiUtf8Text() {
    static const std::string text = Utf8Of(MostlyAsciiAnsiText());
    return text;
}

// About 1 MiB of UTF-8 Chinese and Japanese text: three-byte characters with
// a few ASCII digits and spaces. No character has a UTF-16 unit whose low
// byte is 0, so FromUtf8 converts all of it.
const std::string& CjkUtf8Text() {
    static const std::string text = [] {
        const char* const words[] = {"\xE9\x9F\xB3\xE9\xA2\x91\xE6\x96\x87\xE4\xBB\xB6",
                                     "\xE8\xAE\xBE\xE7\xBD\xAE\xE3\x80\x81",
                                     "\xE6\x92\xAD\xE6\x94\xBE 12 ",
                                     "\xE5\xBD\x95\xE5\x88\xB6\xE6\x95\x88\xE6\x9E\x9C",
                                     "\xE6\xB7\xB7\xE9\x9F\xB3\xE8\xBD\xA8\xE9\x81\x93\xE3\x80\x82",
                                     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE"};
        return TextOfWords(words);
    }();
    return text;
}

// UTF-16 units of a well-formed UTF-8 text without four-byte characters:
// its bytes that are not continuation bytes.
size_t UnitsOf(const std::string& utf8) {
    size_t units = 0;
    for (const char byte : utf8)
        units += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return units;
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

// A run that stops short of the whole text would time less work.
void ConvertFromUtf8(benchmark::State& state, const std::string& utf8) {
    const auto units = static_cast<int32_t>(UnitsOf(utf8));
    TString<char> ansi;
    for (auto _ : state) {
        FromUtf8(utf8.c_str(), ansi);
        benchmark::DoNotOptimize(ansi.Text());
    }
    if (ansi.Length() != units)
        state.SkipWithError("FromUtf8 stopped before the end of the text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

void BM_FromUtf8(benchmark::State& state) {
    ConvertFromUtf8(state, Utf8Text());
}
KV_STRING_BENCHMARK(BM_FromUtf8);

void BM_FromUtf8MostlyAscii(benchmark::State& state) {
    ConvertFromUtf8(state, MostlyAsciiUtf8Text());
}
KV_STRING_BENCHMARK(BM_FromUtf8MostlyAscii);

void BM_FromUtf8Cjk(benchmark::State& state) {
    ConvertFromUtf8(state, CjkUtf8Text());
}
KV_STRING_BENCHMARK(BM_FromUtf8Cjk);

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

void BM_FromUtf8MostlyAsciiIconv(benchmark::State& state) {
    ConvertWithIconv(state, "ISO-8859-1", "UTF-8", MostlyAsciiUtf8Text());
}
KV_STRING_BENCHMARK(BM_FromUtf8MostlyAsciiIconv);

// The text has no ISO-8859-1 form, so the peer decodes it to UTF-16, the
// units that FromUtf8 narrows.
void BM_FromUtf8CjkIconv(benchmark::State& state) {
    ConvertWithIconv(state, "UTF-16LE", "UTF-8", CjkUtf8Text());
}
KV_STRING_BENCHMARK(BM_FromUtf8CjkIconv);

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
    {"`FromUtf8` vs `iconv`", "BM_FromUtf8", "BM_FromUtf8Iconv", 1.2},
    {"`FromUtf8` vs `iconv`, mostly ASCII", "BM_FromUtf8MostlyAscii", "BM_FromUtf8MostlyAsciiIconv",
     1},
    {"`FromUtf8` vs `iconv` to UTF-16, CJK", "BM_FromUtf8Cjk", "BM_FromUtf8CjkIconv", 1},
};

// The name the library reports a repetition of a registered benchmark under.
std::string RunName(const char* name) {
    return std::string(name) + "/repeats:" + std::to_string(kRepetitions);
}

void Publish(const kv::bench::RepetitionTimes& times) {
    kv::bench::MarkdownReport report("Strings: TString and UTF-8");
    report.Line("One character appended 1 000 000 times; a 100-character string copied "
                "1 000 000 times; 1 MiB of Western European text converted to and from "
                "UTF-8, and from UTF-8 also 1 MiB of mostly ASCII text (one accented letter "
                "in about 340 bytes) and of Chinese and Japanese text (`iconv`: ISO-8859-1, "
                "for the CJK text UTF-16LE; output area prepared once). Strings live in "
                "`StringHeap`. Times in ms, medians of 5 interleaved repetitions "
                "(lowest–highest); speed-up = peer time / framework time, above 1 the "
                "framework is faster.");
    std::vector<std::vector<std::string>> rows;
    for (const Comparison& row : kComparisons) {
        kv::bench::Figure speedUp = times.Ratio(RunName(row.peer), RunName(row.ours));
        char target[32] = "none";
        if (row.target > 0)
            std::snprintf(target, sizeof target, "%g or more", row.target);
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
