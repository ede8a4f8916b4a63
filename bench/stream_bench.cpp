// The tree stream in one run, with its tables at the end:
// - reading every child of a node in the written order through the cursor,
//   from 10 to 100 000 children: the time per child stays flat; the same
//   searches without the cursor, which from 64 siblings on go through the
//   node's child index;
// - storing and loading 100 000 file names (TFileName::Store and Load) in a
//   binary tree and in XML text (written, parsed and loaded), against the
//   same names and numbers written into a std::vector<char> and read back
//   into strings and numbers;
// - against the peers a user would pick instead: msgpack-c packing the same
//   records (each name's node name, narrow text and number) and unpacking
//   them into the same TFileName objects, and expat's bare parse of the same
//   XML text with empty handlers.

#include "bench_report.h"
#include "framework/files/file_name.h"
#include "framework/stream/tree_stream.h"
#include "framework/stream/xml_reader.h"
#include "framework/strings/number_text.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <msgpack.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The first count is the base that ChildRows divides by, and main registers its runs from this
// same array, so a new count gets both runs and a table row. The column title "relative to 10" is
// plain text and does not follow a change of the first entry.
const int kChildCounts[] = {10, 100, 1000, 10000, 100000};
// Sizes the list from FileNames and the strings that LoadVector fills, which must agree, since
// LoadVector reads until its own vector is full. The "100 000" in the report's text is written out
// separately.
constexpr int kNames = 100000;
// Given to each registration and also written into the names by RunName; both must use the same
// value or the results are not found.
constexpr int kRepetitions = 5;

std::vector<std::string> ChildNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("value" + std::to_string(i));
    return names;
}

// The names become the children of "node", each with the same short value, so the runs differ in
// the number of siblings and not in the data held.
std::unique_ptr<TTreeStream> TreeOfChildren(const std::vector<std::string>& names) {
    auto stream = std::make_unique<TTreeStream>(kBinaryTree);
    stream->OpenNode("node", 0);
    for (const std::string& name : names)
        stream->WriteString(0, "text", name.c_str());
    stream->SetCurrent(stream->Root());
    return stream;
}

// One iteration reads all `count` children, so the reported time is that of a whole pass;
// ChildRows divides it down to one child.
void ReadChildren(benchmark::State& state, int count, bool useCursor) {
    const std::vector<std::string> names = ChildNames(count);
    auto stream = TreeOfChildren(names);
    for (auto _ : state) {
        // Every pass has to enter "node" again from the root. This is timed too, so its cost is
        // spread over 10 children in the smallest run but over 100 000 in the largest.
        stream->SetCurrent(stream->Root());
        stream->FindNode("node", 0);
        for (const std::string& name : names)
            benchmark::DoNotOptimize(stream->FindChild(0, name.c_str(), useCursor));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The list depends on nothing but the index, so all store and load runs work on equal data. Index
// 27 gives "C:\Projects\Session B\Audio\take 7.wav" with the number 27 * 7919 = 213813. The texts
// repeat after 130 names, while the numbers stay distinct.
std::vector<TFileName> FileNames() {
    std::vector<TFileName> names;
    for (int i = 0; i < kNames; ++i) {
        // The one-character strings need round parentheses: with braces, the count and the
        // character would be taken as a list of two characters.
        TFileName name{TString<WideChar>((std::u16string(u"C:\\Projects\\Session ") +
                                          std::u16string(1, u'A' + i % 26) + u"\\Audio\\take " +
                                          std::u16string(1, u'0' + i % 10) + u".wav")
                                             .c_str())};
        name.SetValue(i * 7919LL);
        names.push_back(name);
    }
    return names;
}

// Node indices start at 1, so names[0] goes to "file" with 1. LoadAll and NodeName add the same 1;
// the three must change together.
std::unique_ptr<TTreeStream> Stored(TreeStreamMode mode, const std::vector<TFileName>& names) {
    auto stream = std::make_unique<TTreeStream>(mode);
    for (size_t i = 0; i < names.size(); ++i)
        names[i].Store(stream.get(), 0, "file", static_cast<int32_t>(i + 1));
    return stream;
}

// The size of `into` decides how many nodes are read. The search starts where the stream stands,
// so the caller has to have it at the root.
void LoadAll(TTreeStream& stream, std::vector<TFileName>& into) {
    for (size_t i = 0; i < into.size(); ++i)
        into[i].Load(&stream, 0, "file", static_cast<int32_t>(i + 1));
}

// The names are made before the loop. Each pass builds a new stream and also destroys it, as the
// temporary ends with the statement, so both are part of the time.
void StoreNames(benchmark::State& state, TreeStreamMode mode) {
    const std::vector<TFileName> names = FileNames();
    for (auto _ : state)
        benchmark::DoNotOptimize(Stored(mode, names)->Size());
}

// The tree is stored once and only the loading is timed. The target objects are kept between
// passes, so later passes overwrite names that are already filled.
void LoadBinary(benchmark::State& state) {
    const std::vector<TFileName> names = FileNames();
    auto stream = Stored(kBinaryTree, names);
    std::vector<TFileName> loaded(names.size());
    for (auto _ : state) {
        // The stream is reused, so it goes back to the root before each pass. LoadXml needs no
        // such step because it makes a new tree every time.
        stream->SetCurrent(stream->Root());
        LoadAll(*stream, loaded);
        benchmark::DoNotOptimize(loaded.back().Value());
    }
}

void LoadXml(benchmark::State& state) {
    const std::vector<TFileName> names = FileNames();
    auto text = Stored(kXmlText, names);
    std::vector<TFileName> loaded(names.size());
    for (auto _ : state) {
        // Parsing needs an empty tree, so it is created inside the loop; its construction and
        // destruction count along with the parse and the load.
        TTreeStream tree(kBinaryTree);
        ReadXmlTree(tree, text->Data(), text->Size());
        LoadAll(tree, loaded);
        benchmark::DoNotOptimize(loaded.back().Value());
    }
}

// The baseline: each name's narrow text with its terminator and its 8-byte
// number, one after the other.
struct PlainName {
    // Must not contain a zero character, since LoadVector finds the end of the text by the
    // terminator.
    std::string text;
    // Eight bytes wide, the size that PlainStored and LoadVector copy as a literal 8.
    int64_t value;
};

std::vector<PlainName> PlainNames() {
    std::vector<PlainName> plain;
    // The narrow TString is a temporary that lives until the end of the statement, long enough for
    // the std::string to copy its text.
    for (const TFileName& name : FileNames())
        plain.push_back({TString<char>(name.Text(), name.Length()).Text(), name.Value()});
    return plain;
}

// A text of n characters takes n + 9 bytes: the 38 characters of a "take 7.wav" path make a record
// of 47. Nothing is reserved, so the vector's growth is part of the store time.
std::vector<char> PlainStored(const std::vector<PlainName>& names) {
    std::vector<char> bytes;
    for (const PlainName& name : names) {
        bytes.insert(bytes.end(), name.text.c_str(), name.text.c_str() + name.text.size() + 1);
        const char* number = reinterpret_cast<const char*>(&name.value);
        // The number is written in the machine's own byte order, which is enough because the bytes
        // are read back in the same process.
        bytes.insert(bytes.end(), number, number + 8);
    }
    return bytes;
}

void StoreVector(benchmark::State& state) {
    // The narrow texts are prepared before the loop, so this baseline pays for copying bytes only,
    // whereas PackAll converts each name within its timed work.
    const std::vector<PlainName> names = PlainNames();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainStored(names).size());
}

void LoadVector(benchmark::State& state) {
    const std::vector<char> bytes = PlainStored(PlainNames());
    std::vector<PlainName> loaded(kNames);
    for (auto _ : state) {
        const char* at = bytes.data();
        for (PlainName& name : loaded) {
            // Copies up to the terminator, and the size found that way gives the step to the
            // number behind it.
            name.text.assign(at);
            at += name.text.size() + 1;
            // Numbers follow texts without padding, the first one at offset 39, so they are copied
            // out instead of being read through an int64_t pointer.
            std::memcpy(&name.value, at, 8);
            at += 8;
        }
        benchmark::DoNotOptimize(loaded.back().value);
    }
}

// msgpack-c: one map from node name ("file" and the index) to a map of
// "str", the narrow text, and "v64", the number, as the binary tree holds them.
int NodeName(char* buffer, size_t index) {
    // Returns the length to use for the name: index 0 gives "file1" and 5, index 99 999 gives
    // "file100000" and 10. The buffer needs room for the four letters plus kInt32TextSize.
    std::memcpy(buffer, "file", 4);
    return 4 + FormatInt32(static_cast<int32_t>(index + 1), buffer + 4);
}

// The format puts the length in front of the bytes, so both calls must be given the same length.
void PackString(msgpack_packer& packer, const char* text, size_t length) {
    msgpack_pack_str(&packer, length);
    msgpack_pack_str_body(&packer, text, length);
}

// Appends to a buffer that the caller has initialised and will destroy. The map header announces
// the number of entries first, so the loop must write exactly that many pairs of key and value.
void PackAll(const std::vector<TFileName>& names, msgpack_sbuffer& buffer) {
    msgpack_packer packer;
    msgpack_packer_init(&packer, &buffer, msgpack_sbuffer_write);
    msgpack_pack_map(&packer, names.size());
    char node[kInt32TextSize + 4];
    for (size_t i = 0; i < names.size(); ++i) {
        // NodeName fills `node` while the arguments are evaluated, before PackString reads it.
        PackString(packer, node, static_cast<size_t>(NodeName(node, i)));
        // The 2 promises the "str" and "v64" pairs below; another field needs a higher count, or
        // the reader takes its key for the next entry.
        msgpack_pack_map(&packer, 2);
        TString<char> narrow(names[i].Text(), names[i].Length());
        PackString(packer, "str", 3);
        PackString(packer, narrow.Text(), static_cast<size_t>(narrow.Length()));
        PackString(packer, "v64", 3);
        msgpack_pack_int64(&packer, names[i].Value());
    }
}

void StoreMsgpack(benchmark::State& state) {
    const std::vector<TFileName> names = FileNames();
    for (auto _ : state) {
        // A new buffer for each pass, so that its growth and release are timed as they are for the
        // streams and the vector.
        msgpack_sbuffer buffer;
        msgpack_sbuffer_init(&buffer);
        PackAll(names, buffer);
        benchmark::DoNotOptimize(buffer.size);
        msgpack_sbuffer_destroy(&buffer);
    }
}

bool KeyIs(const msgpack_object& key, const char* text, size_t length) {
    // The type comes first because the value is a union, and the length before the bytes because
    // packed strings have no terminator to stop at.
    return key.type == MSGPACK_OBJECT_STR && key.via.str.size == length &&
           std::memcmp(key.via.str.ptr, text, length) == 0;
}

// Each entry's key is checked against the node name asked for, and the
// values are looked up by key, as Load finds them in the tree.
void UnpackAll(const msgpack_object& root, std::vector<TFileName>& into) {
    // Any other shape leaves the target objects as they were.
    if (root.type != MSGPACK_OBJECT_MAP || root.via.map.size != into.size())
        return;
    char node[kInt32TextSize + 4];
    // Packed strings are not terminated, so each text is copied here before AssignNarrow gets it
    // as a C string. One string serves all entries and keeps its memory.
    std::string text;
    for (size_t i = 0; i < into.size(); ++i) {
        // Entries are taken by position, in the order PackAll wrote them; the key is compared as a
        // check and not searched for.
        const msgpack_object_kv& entry = root.via.map.ptr[i];
        if (!KeyIs(entry.key, node, static_cast<size_t>(NodeName(node, i))) ||
            entry.val.type != MSGPACK_OBJECT_MAP)
            continue;
        int64_t value = 0;
        for (uint32_t j = 0; j < entry.val.via.map.size; ++j) {
            const msgpack_object_kv& field = entry.val.via.map.ptr[j];
            if (KeyIs(field.key, "str", 3) && field.val.type == MSGPACK_OBJECT_STR)
                text.assign(field.val.via.str.ptr, field.val.via.str.size);
            else if (KeyIs(field.key, "v64", 3))
                value = field.val.via.i64;
        }
        into[i].AssignNarrow(text.c_str());
        into[i].SetValue(value);
    }
}

void LoadMsgpack(benchmark::State& state) {
    const std::vector<TFileName> names = FileNames();
    msgpack_sbuffer buffer;
    msgpack_sbuffer_init(&buffer);
    PackAll(names, buffer);
    std::vector<TFileName> loaded(names.size());
    for (auto _ : state) {
        // Owns the memory of the unpacked objects, so UnpackAll has to finish with them before the
        // destroy call at the end of the pass.
        msgpack_unpacked unpacked;
        msgpack_unpacked_init(&unpacked);
        // With a null offset each call starts at the first byte, so every pass unpacks the same
        // single map.
        if (msgpack_unpack_next(&unpacked, buffer.data, buffer.size, nullptr) ==
            MSGPACK_UNPACK_SUCCESS)
            UnpackAll(unpacked.data, loaded);
        msgpack_unpacked_destroy(&unpacked);
        benchmark::DoNotOptimize(loaded.back().Value());
    }
    msgpack_sbuffer_destroy(&buffer);
}

// expat alone: the same text, as the reader hands it over, with handlers
// that do nothing.
void ParseXmlBare(benchmark::State& state) {
    auto text = Stored(kXmlText, FileNames());
    for (auto _ : state) {
        // An expat parser handles one document, so each pass creates its own, and that cost is
        // included.
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        XML_SetCdataSectionHandler(
            parser, [](void*) {}, [](void*) {});
        // XML allows a single root element, while the stored text has one element per name at its
        // top level; the "tree" tags enclose them. Only the last piece is marked final, and a
        // failing piece ends the chain.
        bool parsed = XML_Parse(parser, "<tree>", 6, XML_FALSE) == XML_STATUS_OK &&
                      XML_Parse(parser, text->Data(), static_cast<int>(text->Size()), XML_FALSE) ==
                          XML_STATUS_OK &&
                      XML_Parse(parser, "</tree>", 7, XML_TRUE) == XML_STATUS_OK;
        benchmark::DoNotOptimize(parsed);
        XML_ParserFree(parser);
    }
}

// Minimum seconds per repetition. The value is both set on the runs and printed into their names,
// so change it here and not at the registration.
constexpr double kChildMinTime = 0.05;
constexpr double kNamesMinTime = 0.2;

// A run's full name as the library reports it.
std::string RunName(const std::string& name, double minTime) {
    char suffix[64];
    // The library appends these parts when a run sets its own minimum time and repetitions. Ten
    // children read with the cursor are found as "cursor reads/10/min_time:0.050/repeats:5"; a
    // different number of decimals would match nothing.
    std::snprintf(suffix, sizeof suffix, "/min_time:%0.3f/repeats:%d", minTime, kRepetitions);
    return name + suffix;
}

// `kind` has to be the text before the slash in one of the two names that main registers.
std::string ChildRun(const char* kind, int count) {
    return RunName(std::string(kind) + "/" + std::to_string(count), kChildMinTime);
}

std::string Run(const char* name) {
    return RunName(name, kNamesMinTime);
}

// Times per child in ns, and relative to the time per child at 10 children.
std::vector<std::vector<std::string>> ChildRows(const kv::bench::RepetitionTimes& times) {
    std::vector<std::vector<std::string>> rows;
    for (int count : kChildCounts) {
        kv::bench::Figure perChild = times.Time(ChildRun("cursor reads", count));
        kv::bench::Figure relative =
            times.Ratio(ChildRun("cursor reads", count), ChildRun("cursor reads", kChildCounts[0]));
        // The ratio compares whole passes, so the growth in children is divided out: 1000 children
        // have a scale of 100, and a pass that takes 100 times as long as the one with 10 comes
        // out as 1.
        double scale = static_cast<double>(count) / kChildCounts[0];
        // Median, lowest and highest are scaled alike, so the spread stays in the median's unit.
        for (double* value : {&perChild.median, &perChild.low, &perChild.high})
            *value /= count;
        for (double* value : {&relative.median, &relative.low, &relative.high})
            *value /= scale;
        kv::bench::Figure search = times.Time(ChildRun("searches without cursor", count));
        for (double* value : {&search.median, &search.low, &search.high})
            *value /= count;
        rows.push_back({std::to_string(count), kv::bench::FigureText(perChild, "%.1f"),
                        kv::bench::FigureText(relative), kv::bench::FigureText(search, "%.1f")});
    }
    return rows;
}

std::vector<std::string> NameRow(const kv::bench::RepetitionTimes& times, const char* what,
                                 const char* stream, const char* baseline) {
    return {what, kv::bench::FigureText(times.Time(Run(stream))),
            kv::bench::FigureText(times.Time(Run(baseline))),
            kv::bench::FigureText(times.Ratio(Run(stream), Run(baseline)))};
}

// Speed relative to the peer (peer time over ours), or our time over the
// peer's.
std::vector<std::string> PeerRow(const kv::bench::RepetitionTimes& times, const char* what,
                                 const char* stream, const char* peer, bool speed) {
    // With 20 ms for the stream and 30 ms for the peer, `speed` gives 30 / 20 = 1.5, where higher
    // is better; without it the result is 20 / 30, about 0.67, where lower is better.
    return {what, kv::bench::FigureText(times.Time(Run(stream))),
            kv::bench::FigureText(times.Time(Run(peer))),
            kv::bench::FigureText(speed ? times.Ratio(Run(peer), Run(stream))
                                        : times.Ratio(Run(stream), Run(peer)))};
}

} // namespace

int main(int argc, char** argv) {
    // The children's runs set no unit and so report nanoseconds, as the first table expects.
    for (int count : kChildCounts)
        benchmark::RegisterBenchmark(("cursor reads/" + std::to_string(count)).c_str(),
                                     ReadChildren, count, true)
            ->Repetitions(kRepetitions)
            ->MinTime(kChildMinTime);
    for (int count : kChildCounts)
        benchmark::RegisterBenchmark(("searches without cursor/" + std::to_string(count)).c_str(),
                                     ReadChildren, count, false)
            ->Repetitions(kRepetitions)
            ->MinTime(kChildMinTime);
    // A plain function pointer holds every run; the lambdas below capture nothing, so they convert
    // to it while fixing the mode for StoreNames.
    struct Named {
        const char* name;
        void (*run)(benchmark::State&);
    };
    // The tables look the runs up by these texts, so a renamed run must be renamed in the NameRow
    // and PeerRow calls as well.
    const Named nameRuns[] = {
        {"store binary", [](benchmark::State& s) { StoreNames(s, kBinaryTree); }},
        {"store XML", [](benchmark::State& s) { StoreNames(s, kXmlText); }},
        {"store vector", StoreVector},
        {"load binary", LoadBinary},
        {"load XML", LoadXml},
        {"load vector", LoadVector},
        {"store msgpack", StoreMsgpack},
        {"load msgpack", LoadMsgpack},
        {"parse expat", ParseXmlBare},
    };
    // Milliseconds are set here because the table columns are labelled in ms.
    for (const Named& run : nameRuns)
        benchmark::RegisterBenchmark(run.name, run.run)
            ->Repetitions(kRepetitions)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(kNamesMinTime);

    kv::bench::RepetitionTimes times;
    kv::bench::RunInterleaved(argc, argv, times);

    kv::bench::MarkdownReport report("Tree stream");
    report.Line("Medians of " + std::to_string(kRepetitions) +
                " interleaved repetitions (lowest–highest).");
    report.Line("");
    report.Line("Reading a node's children in the written order: time per child in ns, "
                "relative to the time per child at 10 children (flat: about 1), and the same "
                "searches without the cursor (a walk from the first child, through the node's "
                "child index from 64 siblings on).");
    // The columns follow the order in which ChildRows fills a row.
    report.Table({"children", "cursor ns/child", "relative to 10", "without cursor ns/child"},
                 ChildRows(times));
    report.Line("100 000 file names (TFileName Store / Load) against the same names and numbers "
                "in a std::vector<char>: ms per pass, and the ratio (above 1: slower than the "
                "vector).");
    report.Table({"pass", "tree stream ms", "vector ms", "ratio"},
                 {NameRow(times, "store, binary tree", "store binary", "store vector"),
                  NameRow(times, "store, XML text", "store XML", "store vector"),
                  NameRow(times, "load, binary tree", "load binary", "load vector"),
                  NameRow(times, "load, XML text (parse and load)", "load XML", "load vector")});
    report.Line("The same against the peers: msgpack-c packing the same records and unpacking "
                "them into the same TFileName objects, and expat's bare parse of the same XML "
                "text with empty handlers. Ratio: the peer's time over the tree stream's (at "
                "least 1: as fast as the peer or faster) for the binary form; the tree stream's "
                "over expat's (target at most 1.3) for the XML form.");
    // The last row passes false, so its ratio reads the other way round from the two above it.
    report.Table(
        {"pass", "tree stream ms", "peer ms", "ratio"},
        {PeerRow(times, "store, binary tree / msgpack-c pack", "store binary", "store msgpack",
                 true),
         PeerRow(times, "load, binary tree / msgpack-c unpack", "load binary", "load msgpack",
                 true),
         PeerRow(times, "load, XML text / expat bare parse", "load XML", "parse expat", false)});
    report.Publish();
    return 0;
}
