/*
 * Compares a UTF-8 decoder, encoder and legality test, and the string conversions above them, with
 * a slow reference coder written out below. In a sweep, a fill function turns an index into bytes,
 * a check runs the reference and the tested coder over them, and the first difference comes back
 * as text naming the input; an empty text means agreement. Large sweeps are shared out to threads,
 * so a fill or check must depend on its index alone and write no shared state. Tables of fixed
 * cases add what the sweeps do not reach, such as full targets, null input and buffer capacities.
 */
#include "framework/strings/utf8.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Reference coder, written from the definition of UTF-8 (code point ranges
// and bit patterns) rather than from byte tables. The sweeps below run it
// millions of times, so it keeps its units in fixed arrays.

constexpr int kMaxUnits = 32; // a sequence with ASCII runs on both sides

// UTF-16 units in a fixed array. Only the first `count` entries are meaningful; the rest stay
// uninitialised, and Append does not check for room, so callers must keep their input short
// enough.
struct Units {
    uint16_t unit[kMaxUnits];
    int count = 0;
    void Append(long codePoint) {
        if (codePoint < 0x10000) {
            unit[count++] = static_cast<uint16_t>(codePoint);
        } else {
            // Above 0xFFFF a code point becomes a surrogate pair: 0x10000 is taken off, the upper
            // ten bits go into the first unit and the lower ten into the second. U+1F600 leaves
            // 0xF600, which gives 0x3D and 0x200, so the pair is 0xD83D 0xDE00.
            unit[count++] = static_cast<uint16_t>(0xD800 | ((codePoint - 0x10000) / 0x400));
            unit[count++] = static_cast<uint16_t>(0xDC00 | ((codePoint - 0x10000) % 0x400));
        }
    }
    bool operator==(const Units& other) const {
        // The counts must be compared first: memcmp then looks at two bytes per unit and never
        // reaches the uninitialised tail.
        return count == other.count && std::memcmp(unit, other.unit, count * 2) == 0;
    }
};

// What a decoding run leaves behind: the result code, the units produced before it stopped, and
// the number of source bytes taken. On an error `consumed` is the offset of the sequence that
// caused it, not of the byte inside it.
struct Outcome {
    int result = kUtf8Done;
    Units units;
    size_t consumed = 0;
};

// Bytes a first byte announces: its leading one bits, for the lenient reader
// at most six; a byte that cannot start a sequence stands alone.
int AnnouncedLength(uint8_t first) {
    // ASCII and continuation bytes (0x80 to 0xBF) both count as one byte long here.
    // WellFormedCodePoint tells them apart later and refuses the continuation byte.
    if ((first & 0x80) == 0 || (first & 0xC0) == 0x80)
        return 1;
    int ones = 0;
    while (ones < 8 && (first & (0x80 >> ones)))
        ++ones;
    // 0xFE and 0xFF have seven and eight leading ones and are cut to six. The cap decides a result
    // code: a lone 0xFF announces six bytes, so it is reported as incomplete and not as
    // ill-formed.
    return ones > 6 ? 6 : ones;
}

// The code point of a well-formed sequence of exactly `length` bytes, or -1.
long WellFormedCodePoint(const uint8_t* bytes, int length) {
    // Smallest code point that needs a sequence of the given length, indexed by that length. A
    // smaller value is an overlong form: C0 AF would give 0x2F, which is below 0x80 and so is
    // refused.
    static const long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (length < 1 || length > 4 || AnnouncedLength(bytes[0]) != length)
        return -1;
    if (length == 1)
        return bytes[0] < 0x80 ? bytes[0] : -1;
    // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. Each continuation byte then adds six bits. E2 82 AC goes 2, then 2 * 64 + 2 = 130,
    // then 130 * 64 + 0x2C = 0x20AC.
    long codePoint = bytes[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return -1;
        codePoint = codePoint * 64 + (bytes[i] & 0x3F);
    }
    bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < kSmallest[length] || surrogate || codePoint > 0x10FFFF)
        return -1;
    return codePoint;
}

Outcome ReferenceDecode(const uint8_t* bytes, size_t size) {
    Outcome reference;
    while (reference.consumed < size) {
        const uint8_t* at = bytes + reference.consumed;
        int length = AnnouncedLength(at[0]);
        // Length comes before validity. A sequence cut off by the end of the input is incomplete
        // even if the bytes present are already wrong, so E2 28 alone is incomplete, while C3 28,
        // which has both its bytes, is ill-formed. Swapping the two checks would change the
        // expected result codes.
        if (static_cast<size_t>(length) > size - reference.consumed) {
            reference.result = kUtf8SourceIncomplete;
            return reference;
        }
        long codePoint = WellFormedCodePoint(at, length);
        if (codePoint < 0) {
            reference.result = kUtf8IllFormed;
            return reference;
        }
        // Units are added and `consumed` moves only after a sequence has passed both checks, so on
        // an early return the outcome holds exactly the good text before the fault.
        reference.units.Append(codePoint);
        reference.consumed += length;
    }
    return reference;
}

// Writes the UTF-8 bytes of a code point; returns their number.
int ReferenceEncode(long codePoint, char* out) {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    int length = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    // Fills the continuation bytes from the last to the second, taking six bits off the code point
    // each time; what remains belongs in the lead byte. For 0x20AC that writes AC, then 82, and
    // leaves 2 for the lead byte E2. Surrogates are not refused: they come out as three bytes,
    // which CheckRoundTrip relies on.
    for (int i = length - 1; i > 0; --i, codePoint /= 64)
        out[i] = static_cast<char>(0x80 + codePoint % 64);
    static const int kLeadBase[] = {0, 0, 0xC0, 0xE0, 0xF0};
    out[0] = static_cast<char>(kLeadBase[length] + codePoint);
    return length;
}

// ---------------------------------------------------------------------------
// The coder under test, run in writing and in counting mode.

struct Decoded : Outcome {
    // The counting run is kept beside the writing run, so that a check can demand the same result
    // code and number of units from both.
    int counted = 0;
    int countResult = kUtf8Done;
};

// Runs the decoder twice over the same bytes. The first run writes into `area` and moves `source`
// and `target` forward, from which the units and consumed bytes are read; the second passes a null
// target and a counter, and so needs its own source pointer. A byte yields at most one unit, so
// inputs of up to kMaxUnits bytes cannot fill the area and bring in kUtf8TargetFull.
Decoded Decode(const uint8_t* bytes, size_t size) {
    WideChar area[kMaxUnits];
    const char* source = reinterpret_cast<const char*>(bytes);
    const char* sourceEnd = source + size;
    WideChar* target = area;
    Decoded decoded;
    decoded.result = DecodeUtf8(target, source, sourceEnd, area + kMaxUnits, nullptr);
    for (WideChar* unit = area; unit < target; ++unit)
        decoded.units.unit[decoded.units.count++] = static_cast<uint16_t>(*unit);
    decoded.consumed = static_cast<size_t>(source - reinterpret_cast<const char*>(bytes));
    int32_t count = 0;
    const char* counting = reinterpret_cast<const char*>(bytes);
    WideChar* none = nullptr;
    decoded.countResult = DecodeUtf8(none, counting, sourceEnd, nullptr, &count);
    decoded.counted = count;
    return decoded;
}

std::string Hex(const uint8_t* bytes, size_t size) {
    std::string text;
    // Room for two hex digits, the space and the terminator.
    char part[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(part, sizeof part, "%02X ", bytes[i]);
        text += part;
    }
    return text;
}

// Checks the decoder and the legality test on one byte sequence; returns
// what differs, or null.
const char* CheckSequence(const uint8_t* bytes, size_t size) {
    bool legal =
        IsLegalUtf8Sequence(reinterpret_cast<const char*>(bytes), static_cast<int32_t>(size));
    // The legality test asks whether the bytes are exactly one sequence, unlike the decoder, which
    // accepts several in a row. Two ASCII letters are therefore not legal here, yet decode to two
    // units below.
    if (legal != (WellFormedCodePoint(bytes, static_cast<int>(size)) >= 0))
        return "legality";
    Outcome reference = ReferenceDecode(bytes, size);
    Decoded decoded = Decode(bytes, size);
    if (decoded.result != reference.result || decoded.countResult != reference.result)
        return "result code";
    if (!(decoded.units == reference.units) || decoded.consumed != reference.consumed)
        return "units";
    if (decoded.counted != reference.units.count)
        return "count";
    return nullptr;
}

// Runs `check` (index -> what differs, or null) for the indexes 0 to
// total - 1, shared out to a few threads; returns the first difference found
// with `describe` (index -> text) of its index, or an empty text.
template <typename Check, typename Describe>
std::string ForEachIndex(uint32_t total, const Check& check, const Describe& describe) {
    // Below 65536 indexes a single worker does the job; the larger sweeps use four.
    const uint32_t workers = total < 65536 ? 1 : 4;
    struct Failure {
        const char* what = nullptr;
        uint32_t index = 0;
    };
    // Sized before the threads start and never resized. Each worker writes only its own entry, so
    // no lock is needed, and the entries are read after the joins.
    std::vector<Failure> failures(workers);
    std::vector<std::thread> threads;
    for (uint32_t w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            // Neighbouring workers compute their common bound by the same formula, so the ranges
            // meet without gap or overlap even when the total does not divide evenly. The product
            // is formed in 64 bits because the total times four could exceed 32. For 0x110000 code
            // points a worker gets 278528 indexes.
            uint32_t last = static_cast<uint32_t>(uint64_t{total} * (w + 1) / workers);
            for (uint32_t i = static_cast<uint32_t>(uint64_t{total} * w / workers); i < last; ++i)
                if (const char* what = check(i)) {
                    failures[w] = {what, i};
                    return;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Ranges rise with the worker number and a worker stops at its first failure, so the first
    // filled entry holds the lowest failing index, whichever thread finished first.
    for (const Failure& failure : failures)
        if (failure.what)
            return std::string(failure.what) + " of " + describe(failure.index);
    return {};
}

// CheckSequence over `total` sequences of `size` bytes made by `fill`.
template <typename Fill> std::string Sweep(size_t size, uint32_t total, const Fill& fill) {
    // The bytes are not kept with a failure: the second function makes them again from the index.
    // `fill` must therefore give the same bytes for the same index, and `size` must not exceed the
    // four bytes of the buffers.
    return ForEachIndex(
        total,
        [size, &fill](uint32_t i) {
            uint8_t bytes[4];
            fill(i, bytes);
            return CheckSequence(bytes, size);
        },
        [size, &fill](uint32_t i) {
            uint8_t bytes[4];
            fill(i, bytes);
            return Hex(bytes, size);
        });
}

TEST(DecodeUtf8, EveryOneAndTwoByteSequenceMatchesTheReference) {
    EXPECT_EQ(Sweep(1, 256, [](uint32_t i, uint8_t* b) { b[0] = static_cast<uint8_t>(i); }), "");
    EXPECT_EQ(Sweep(2, 1u << 16,
                    [](uint32_t i, uint8_t* b) {
                        b[0] = static_cast<uint8_t>(i >> 8);
                        b[1] = static_cast<uint8_t>(i);
                    }),
              "");
}

TEST(DecodeUtf8, EveryThreeByteSequenceMatchesTheReference) {
    // 2^24 indexes cover the three bytes completely; the first byte takes the top eight bits of
    // the index, so a worker's range is a block of lead bytes.
    EXPECT_EQ(Sweep(3, 1u << 24,
                    [](uint32_t i, uint8_t* b) {
                        b[0] = static_cast<uint8_t>(i >> 16);
                        b[1] = static_cast<uint8_t>(i >> 8);
                        b[2] = static_cast<uint8_t>(i);
                    }),
              "");
}

// A reproducible sample: sequence i is drawn from a generator seeded with i.
// Half of the bytes are drawn where four-byte characters live, so that legal
// and nearly legal sequences are common.
void FillFourBytes(uint32_t i, uint8_t* bytes) {
    // The seed is i + 1 because this generator replaces a seed of 0 by 1, which would make the
    // first two sequences equal.
    std::minstd_rand random(i + 1);
    auto draw = [&random](uint8_t low, uint8_t high) {
        uint32_t value = random();
        // Bit 8 decides between the narrow range and an arbitrary byte, and the bits from 9 up
        // supply the value, so the choice does not influence the byte drawn. The range F0 to F4
        // with 80 to BF still includes faulty sequences, such as F0 80 (overlong) and F4 90
        // (beyond U+10FFFF).
        if (value & 0x100)
            return static_cast<uint8_t>(low + (value >> 9) % (high - low + 1));
        return static_cast<uint8_t>(value >> 9);
    };
    bytes[0] = draw(0xF0, 0xF4);
    for (int k = 1; k < 4; ++k)
        bytes[k] = draw(0x80, 0xBF);
}

TEST(DecodeUtf8, RandomFourByteSequencesMatchTheReference) {
    EXPECT_EQ(Sweep(4, 1000000, FillFourBytes), "");
}

// The narrow text FromUtf8 gives for the units of a reference decoding: their
// low bytes up to the first that is 0.
std::string ReferenceNarrow(const Units& units) {
    std::string narrow;
    // The test is on the low byte, not on the whole unit: U+0100 is not zero but its low byte is,
    // so it ends the narrow text just as a real zero does.
    for (int i = 0; i < units.count && (units.unit[i] & 0xFF) != 0; ++i)
        narrow += static_cast<char>(units.unit[i] & 0xFF);
    return narrow;
}

// The coders take ASCII a word at a time, and well-formed text by a path of
// its own before the full decoder; `middle` between ASCII runs of every
// length up to a word and a half, and before none or one of a word, meets
// every way into and out of them. Checks the decoder and FromUtf8.
const char* CheckBetweenAsciiRuns(const uint8_t* middle, size_t size) {
    for (size_t before = 0; before <= 12; ++before)
        for (size_t after : {0, 8}) {
            // At most 12 + 4 + 8 = 24 bytes are used, so zeros always follow the text and end it
            // for strlen and FromUtf8.
            uint8_t bytes[32] = {};
            std::memset(bytes, 'a' + static_cast<int>(before), before);
            std::memcpy(bytes + before, middle, size);
            std::memset(bytes + before + size, 'z', after);
            const size_t total = before + size + after;
            Outcome reference = ReferenceDecode(bytes, total);
            Decoded decoded = Decode(bytes, total);
            if (decoded.result != reference.result || decoded.countResult != reference.result)
                return "result code";
            if (!(decoded.units == reference.units) || decoded.consumed != reference.consumed ||
                decoded.counted != reference.units.count)
                return "units";
            // FromUtf8 reads up to the first zero byte.
            const auto* text = reinterpret_cast<const char*>(bytes);
            // A separate reference run is needed because `middle` may itself contain a zero byte.
            // The decoder is given a length and goes on past it, while FromUtf8 stops there.
            const Outcome upToZero = ReferenceDecode(bytes, std::strlen(text));
            // Starts with old content, so that a conversion which leaves the target alone, or
            // appends to it, is noticed even when the expected text is empty.
            TString<char> narrow("old");
            FromUtf8(text, narrow);
            if (std::string(narrow.Text(), static_cast<size_t>(narrow.Length())) !=
                ReferenceNarrow(upToZero.units))
                return "narrow text";
        }
    return nullptr;
}

// CheckBetweenAsciiRuns over `total` sequences of `Size` bytes made by `fill`.
template <size_t Size, typename Fill>
std::string SweepBetweenAsciiRuns(uint32_t total, const Fill& fill) {
    return ForEachIndex(
        total,
        [&fill](uint32_t i) {
            uint8_t bytes[Size];
            fill(i, bytes);
            return CheckBetweenAsciiRuns(bytes, Size);
        },
        [&fill](uint32_t i) {
            uint8_t bytes[Size];
            fill(i, bytes);
            return Hex(bytes, Size);
        });
}

TEST(DecodeUtf8, SequencesBetweenAsciiRunsMatchTheReference) {
    // Values on both sides of the limits for a second byte: 80 and BF bound the continuation
    // bytes, 8F/90 matter after F0 and F4, and 9F/A0 after E0 and ED. 00, 41 and 7F are ASCII, C0
    // and FF are never continuation bytes.
    const uint8_t seconds[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    EXPECT_EQ(SweepBetweenAsciiRuns<2>(256 * 11,
                                       [&](uint32_t i, uint8_t* b) {
                                           b[0] = static_cast<uint8_t>(i / 11);
                                           b[1] = seconds[i % 11];
                                       }),
              "");
    const uint8_t thirds[] = {0x41, 0x80, 0xBF, 0xC3};
    // The index is read as a number with mixed bases: 4 third bytes, 11 second bytes, 32 lead
    // bytes from E0 to FF. Index 1000 gives lead E0 + 22 = F6, second entry 250 % 11 = 8 (BF) and
    // third entry 0 (41).
    EXPECT_EQ(SweepBetweenAsciiRuns<3>(32 * 11 * 4,
                                       [&](uint32_t i, uint8_t* b) {
                                           b[0] = static_cast<uint8_t>(0xE0 + i / 44);
                                           b[1] = seconds[i / 4 % 11];
                                           b[2] = thirds[i % 4];
                                       }),
              "");
    EXPECT_EQ(SweepBetweenAsciiRuns<4>(4000, FillFourBytes), "");
}

// Encodes every code point (a surrogate alone, followed by 'A') against the
// reference, counts it, and decodes it back: surrogates are ill-formed UTF-8.
const char* CheckRoundTrip(long codePoint) {
    bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    Units units;
    units.Append(codePoint);
    WideChar wide[3] = {static_cast<WideChar>(units.unit[0]), 0, 0};
    if (units.count == 2)
        wide[1] = static_cast<WideChar>(units.unit[1]);
    int wideLength = units.count;
    // The 'A' keeps a high surrogate from being the last unit, where the encoder would wait for
    // its partner and report an incomplete source. It cannot complete a pair either, so the
    // surrogate is encoded alone in three bytes.
    if (surrogate)
        wide[wideLength++] = KV_WIDE('A');
    char expected[8];
    int expectedLength = ReferenceEncode(codePoint, expected);
    if (surrogate)
        expected[expectedLength++] = 'A';

    char bytes[8];
    const WideChar* source = wide;
    char* target = bytes;
    int result = EncodeUtf8(source, wide + wideLength, target, bytes + 8, nullptr);
    if (result != kUtf8Done || target - bytes != expectedLength ||
        std::memcmp(bytes, expected, expectedLength) != 0 || source != wide + wideLength)
        return "encoding";
    int32_t count = 0;
    // The writing run moved `source` to the end, so it has to be set back before the counting run.
    source = wide;
    char* none = nullptr;
    EncodeUtf8(source, wide + wideLength, none, nullptr, &count);
    if (count != expectedLength)
        return "count";
    Decoded decoded = Decode(reinterpret_cast<const uint8_t*>(bytes), expectedLength);
    // The encoder lets a lone surrogate through but the decoder refuses it, so only the other code
    // points can be compared unit by unit on the way back.
    if (decoded.result != (surrogate ? kUtf8IllFormed : kUtf8Done))
        return "decoding result";
    if (!surrogate && !(decoded.units == units))
        return "decoded units";
    return nullptr;
}

TEST(Utf8, EveryCodePointRoundTrips) {
    auto check = [](uint32_t codePoint) { return CheckRoundTrip(codePoint); };
    auto describe = [](uint32_t codePoint) { return std::to_string(codePoint); };
    EXPECT_EQ(ForEachIndex(0x110000, check, describe), "");
}

// ---------------------------------------------------------------------------
// Edge cases.

struct EncodeCase {
    std::vector<uint16_t> units;
    int result;
    std::string bytes;
};

TEST(EncodeUtf8, SurrogatesAndTheEndOfTheSource) {
    // A high surrogate at the end is incomplete, since its partner may still follow; before any
    // unit that is no low surrogate it is encoded alone. In D800 D800 DC00 the first stands alone
    // and the other two form U+10000. A literal is split before "b" because the hex escape would
    // otherwise swallow that letter.
    const EncodeCase cases[] = {
        {{0xD83D, 0xDE00}, kUtf8Done, "\xF0\x9F\x98\x80"},
        {{0xDC00}, kUtf8Done, "\xED\xB0\x80"},
        {{0xD83D}, kUtf8SourceIncomplete, ""},
        {{'a', 0xD83D}, kUtf8SourceIncomplete, "a"},
        {{0xD800, 'b'},
         kUtf8Done,
         "\xED\xA0\x80"
         "b"},
        {{0xD800, 0xD800, 0xDC00}, kUtf8Done, "\xED\xA0\x80\xF0\x90\x80\x80"},
        {{0xDBFF, 0xDFFF}, kUtf8Done, "\xF4\x8F\xBF\xBF"},
        {{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF},
         kUtf8Done,
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {{}, kUtf8Done, ""},
    };
    for (const EncodeCase& c : cases) {
        std::vector<WideChar> wide(c.units.begin(), c.units.end());
        const WideChar* source = wide.data();
        char bytes[16];
        char* target = bytes;
        EXPECT_EQ(EncodeUtf8(source, wide.data() + wide.size(), target, bytes + 16, nullptr),
                  c.result);
        // Builds the text from the range up to the advanced `target`, so this also checks how far
        // the encoder moved it, including after an incomplete source.
        EXPECT_EQ(std::string(bytes, target), c.bytes);
    }
}

TEST(EncodeUtf8, StopsBeforeACharacterThatDoesNotFit) {
    const WideChar text[] = {'a', 0x00E9, 0};
    const WideChar* source = text;
    char bytes[2];
    char* target = bytes;
    // 'a' takes one of the two bytes and U+00E9 needs two. Both pointers must stay at that
    // character, with no half of it written, so that a caller can resume with a new buffer.
    EXPECT_EQ(EncodeUtf8(source, text + 2, target, bytes + 2, nullptr), kUtf8TargetFull);
    EXPECT_EQ(source, text + 1);
    EXPECT_EQ(target, bytes + 1);
    EXPECT_EQ(bytes[0], 'a');
}

struct DecodeCase {
    std::string bytes;
    int result;
    std::vector<uint16_t> units;
};

// A vector lets gtest compare the units with the table and print them one by one on failure.
std::vector<uint16_t> UnitsOf(const Decoded& decoded) {
    return std::vector<uint16_t>(decoded.units.unit, decoded.units.unit + decoded.units.count);
}

TEST(DecodeUtf8, IllFormedAndIncompleteInput) {
    // Good text before a fault is kept. F8 announces five bytes and has five, so it is ill-formed;
    // FF announces more than is there, so it is incomplete.
    const DecodeCase cases[] = {
        {"\xC0\xAF", kUtf8IllFormed, {}},
        {"\xED\xA0\x80", kUtf8IllFormed, {}},
        {"\xE2\x82", kUtf8SourceIncomplete, {}},
        {"ab\xE2\x82", kUtf8SourceIncomplete, {'a', 'b'}},
        {"\xF0\x9F\x98\x80", kUtf8Done, {0xD83D, 0xDE00}},
        {"\xE2\x82\xAC", kUtf8Done, {0x20AC}},
        {"x\x80", kUtf8IllFormed, {'x'}},
        {"\xF4\x90\x80\x80", kUtf8IllFormed, {}},
        {"\xF8\x88\x80\x80\x80", kUtf8IllFormed, {}},
        {"\xFF", kUtf8SourceIncomplete, {}},
        {"\xC3\x28", kUtf8IllFormed, {}},
    };
    for (const DecodeCase& c : cases) {
        Decoded decoded = Decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(decoded.result, c.result) << c.bytes;
        EXPECT_EQ(UnitsOf(decoded), c.units) << c.bytes;
    }
}

TEST(DecodeUtf8, StopsBeforeAPairThatDoesNotFit) {
    const char bytes[] = "a\xF0\x9F\x98\x80";
    const char* source = bytes;
    WideChar units[2];
    WideChar* target = units;
    // After 'a' one unit is free, but U+1F600 needs two. The pair must not be split, so the
    // decoder stops before it and leaves that unit unused.
    EXPECT_EQ(DecodeUtf8(target, source, bytes + 5, units + 2, nullptr), kUtf8TargetFull);
    EXPECT_EQ(source, bytes + 1);
    EXPECT_EQ(target, units + 1);
}

TEST(DecodeUtf8, StopsInsideAnAsciiRunWhereTheTargetEnds) {
    const char bytes[] = "abcdefghijklmnopqrstu";
    const int32_t size = sizeof bytes - 1;
    for (int32_t room = 0; room <= size; ++room) {
        // One unit more than `room`, so that data() is a real pointer even for room 0; a null
        // target is what the counting mode passes. The limit given to the decoder is still `room`.
        std::vector<WideChar> units(static_cast<size_t>(room) + 1);
        const char* source = bytes;
        WideChar* target = units.data();
        // With room for exactly the 21 letters the result is done, not full: a full target matters
        // only while source is left.
        EXPECT_EQ(DecodeUtf8(target, source, bytes + size, units.data() + room, nullptr),
                  room < size ? kUtf8TargetFull : kUtf8Done)
            << room;
        EXPECT_EQ(source - bytes, room);
        EXPECT_EQ(target - units.data(), room);
        for (int32_t i = 0; i < room; ++i)
            EXPECT_EQ(units[static_cast<size_t>(i)], bytes[i]);
    }
}

TEST(IsLegalUtf8Sequence, BoundsOfTheSecondByteAndOfTheLength) {
    struct Case {
        std::string bytes;
        int32_t length;
        bool legal;
    };
    // The second byte has narrower bounds after four lead bytes. E0 9F 80 would be 0x7C0, too
    // small for three bytes; ED A0 80 is a surrogate; F0 8F 80 80 would be 0xF000, too small for
    // four; F4 90 80 80 is 0x110000. The length must also match the lead byte exactly, so 0, a cut
    // sequence and a trailing byte are refused.
    const Case cases[] = {
        {"\xE0\xA0\x80", 3, true},
        {"\xE0\x9F\x80", 3, false},
        {"\xED\x9F\xBF", 3, true},
        {"\xED\xA0\x80", 3, false},
        {"\xF0\x90\x80\x80", 4, true},
        {"\xF0\x8F\x80\x80", 4, false},
        {"\xF4\x8F\xBF\xBF", 4, true},
        {"\xF4\x90\x80\x80", 4, false},
        {"\xC2\x80", 2, true},
        {"\xC1\xBF", 2, false},
        {"a", 1, true},
        {"a", 0, false},
        {"\xF8\x88\x80\x80\x80", 5, false},
        {"\xC3", 1, false},
        {"a\x80", 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLegalUtf8Sequence(c.bytes.data(), c.length), c.legal) << c.bytes;
}

struct FromUtf8Case {
    const char* utf8;
    const char* ansi;
};

// Taking the array by reference lets N be deduced, so a table can grow without a count to
// maintain.
template <size_t N> void ExpectFromUtf8(const FromUtf8Case (&cases)[N]) {
    for (const FromUtf8Case& c : cases) {
        TString<char> ansi("old");
        FromUtf8(c.utf8, ansi);
        EXPECT_EQ(Show(ansi), c.ansi) << c.utf8;
    }
}

TEST(Utf8Strings, WideFromUtf8StopsAtTheFirstBadCharacter) {
    struct Case {
        const char* utf8;
        const char* wide;
        Utf8Result result;
    };
    // The wide column is written in the escaped form that Show produces, hence the doubled
    // backslashes. On an error the target holds the good beginning and the old content is gone.
    const Case cases[] = {
        {"", "", kUtf8Done},
        {"a\xC3\xA9\xE4\xB8\xAD", "a\\u00E9\\u4E2D", kUtf8Done},
        {"\xF0\x9F\x98\x80", "\\uD83D\\uDE00", kUtf8Done},
        {"ab\xC3(c", "ab", kUtf8IllFormed},
        {"ab\xC3", "ab", kUtf8SourceIncomplete},
    };
    for (const Case& c : cases) {
        TString<WideChar> wide(KV_WIDE("old"));
        EXPECT_EQ(WideFromUtf8(c.utf8, static_cast<int32_t>(std::strlen(c.utf8)), wide), c.result)
            << c.utf8;
        EXPECT_EQ(Show(wide), c.wide) << c.utf8;
    }
}

TEST(Utf8Strings, AnsiTextToUtf8AndBack) {
    struct Case {
        const char* ansi;
        const char* utf8;
    };
    // An ANSI byte stands for the code point of the same number, with no code page involved: E9 is
    // 3 * 64 + 0x29 and becomes C3 A9, and 80 becomes C2 80.
    const Case cases[] = {
        {"\xE9", "\xC3\xA9"},
        {"\x80", "\xC2\x80"},
        {"caf\xE9 \xFF!", "caf\xC3\xA9 \xC3\xBF!"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        TString<char> utf8;
        ToUtf8(utf8, c.ansi);
        EXPECT_EQ(Show(utf8), c.utf8);
        EXPECT_EQ(utf8.RefCount(), 1);
        EXPECT_EQ(Show(MakeUtf8(c.ansi)), c.utf8);
        TString<char> ansi("old");
        FromUtf8(c.utf8, ansi);
        EXPECT_EQ(Show(ansi), c.ansi);
    }
}

TEST(Utf8Strings, NarrowingKeepsLowBytesUpToAZeroLowByte) {
    // The ANSI form follows the single-byte narrowing of the wide text: the
    // low 8 bits of each unit, up to the first unit whose low 8 bits are 0.
    const FromUtf8Case cases[] = {
        {"a\xC4\x80"
         "b",
         "a"},                    // U+0100
        {"\xE2\x82\xAC", "\xAC"}, // U+20AC
        {"x\xF0\x9F\x98\x80"
         "y",
         "x="}, // U+D83D U+DE00
    };
    ExpectFromUtf8(cases);
    // The capacity is the one the wide-to-narrow conversion gives: 10 units,
    // roundup8(2 * 10 + 1) bytes.
    TString<char> ansi;
    FromUtf8("0123456789", ansi);
    EXPECT_EQ(ansi.Capacity(), 24u);
    TString<char> utf8;
    // Seven digits and a two-byte character make 9 bytes; with a terminator that is 10, and the
    // next multiple of 8 is 16.
    ToUtf8(utf8, "0123456\xE9");
    EXPECT_EQ(utf8.Length(), 9);
    EXPECT_EQ(utf8.Capacity(), 16u);
}

TEST(Utf8Strings, EmptyIllFormedAndCutInput) {
    TString<char> target("old");
    ToUtf8(target, nullptr);
    EXPECT_TRUE(target.IsEmpty());
    // Filled again because the call above emptied it; otherwise the empty source would prove
    // nothing.
    target = "old";
    ToUtf8(target, "");
    EXPECT_TRUE(target.IsEmpty());

    // FF and "abc" are separate literals because a, b and c are hex digits and would join the
    // escape. Text after the first bad sequence is dropped, even if it is good ASCII.
    const FromUtf8Case cases[] = {
        {"\xFF"
         "abc",
         ""},
        {"", ""},
        {"ab\xE2\x82", "ab"},
        {"ab\xC0\xAF"
         "cd",
         "ab"},
        {"\xC3\xA9\xED\xA0\x80", "\xE9"},
    };
    ExpectFromUtf8(cases);
    TString<char> ansi("old");
    FromUtf8(nullptr, ansi);
    EXPECT_TRUE(ansi.IsEmpty());
}

} // namespace
