/*
 * Checks the path from raw CPUID registers to the choice of block routines. DescribeProcessor
 * turns readings into traits, ClassifyProcessor turns traits into a code, and DispatchLevelForCode
 * turns the code into a level; ProcessorCode joins the first two steps. The stages are tested
 * apart with made-up input, then together with the registers of typical processors. Further tests
 * cover the extensions each level needs, the cache size arithmetic and the streaming threshold.
 * The last one compares the values set at start-up with a fresh reading of the machine running the
 * tests.
 */
#include "framework/memory/block_dispatch.h"
#include "framework/memory/processor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

// Feature sets of the classification tables.
constexpr unsigned MMX = 1, SSE = 2, SSE2 = 4, SSE3 = 8, SSSE3 = 16, SeveralLogical = 32,
                   LongMode = 64;

// Named values for the vendor argument, so that the table rows can be read without looking up the
// parameter order.
constexpr bool kIntel = true;
constexpr bool kOther = false;

// Builds traits directly, without going through registers. Each masked bit converts to bool, so
// any nonzero result counts as true.
ProcessorTraits Traits(bool intel, uint32_t family, unsigned features, uint32_t cores) {
    ProcessorTraits t;
    t.identifiable = true;
    t.intel = intel;
    t.family = family;
    t.mmx = features & MMX;
    t.sse = features & SSE;
    t.sse2 = features & SSE2;
    t.sse3 = features & SSE3;
    t.ssse3 = features & SSSE3;
    t.severalLogical = features & SeveralLogical;
    t.longMode = features & LongMode;
    t.coresPerPackage = cores;
    return t;
}

TEST(ClassifyProcessor, FirstMatchingRuleGivesTheCode) {
    struct Case {
        bool intel;
        uint32_t family;
        unsigned features;
        uint32_t cores;
        uint32_t code;
    };
    // P3 and P4 are cumulative sets: P4 holds MMX, SSE and SSE2.
    const unsigned P3 = MMX | SSE, P4 = P3 | SSE2;
    // Within Intel families 5, 6, 7 and 15 the family picks the rules before the features do.
    // Family 5 looks only at MMX, so even a full feature set gives 2, and family 7 gives 0x10
    // whatever else is set. Where the core count matters, the border lies between two and three
    // for 0x21 and 0x22, but between one and two for 0xA and 0xB. Family 15 with SSE3 needs long
    // mode before SSSE3 makes a difference: without it the code is 8.
    const Case cases[] = {
        // Intel, family 5.
        {kIntel, 5, MMX, 1, 2},
        {kIntel, 5, 0, 1, 1},
        {kIntel, 5, P4 | SSE3 | SSSE3, 4, 2},
        // Intel, family 6 with the second extensions.
        {kIntel, 6, P4 | SSE3 | SSSE3, 1, 0x21},
        {kIntel, 6, P4 | SSE3 | SSSE3, 2, 0x21},
        {kIntel, 6, P4 | SSE3 | SSSE3, 3, 0x22},
        {kIntel, 6, P4 | SSSE3, 16, 0x22},
        {kIntel, 6, P4 | SSE3, 1, 0xA},
        {kIntel, 6, P4 | SSE3, 2, 0xB},
        {kIntel, 6, P4, 4, 9},
        {kIntel, 6, P4 | SeveralLogical | LongMode, 1, 9},
        // Intel, family 6 without them.
        {kIntel, 6, P3, 1, 5},
        {kIntel, 6, SSE, 1, 5},
        {kIntel, 6, MMX, 1, 4},
        {kIntel, 6, 0, 1, 3},
        {kIntel, 6, SSE3 | SSSE3, 4, 3},
        // Intel, family 7.
        {kIntel, 7, 0, 1, 0x10},
        {kIntel, 7, P4 | SSE3 | SSSE3, 4, 0x10},
        // Intel, family 15.
        {kIntel, 15, P3, 1, 0x11},
        {kIntel, 15, P3 | SSE3 | SSSE3, 4, 0x11},
        {kIntel, 15, P4 | SSSE3, 1, 0x43},
        {kIntel, 15, P4 | SSSE3 | SeveralLogical, 1, 0x43},
        {kIntel, 15, P4 | SeveralLogical, 1, 7},
        {kIntel, 15, P4, 2, 6},
        {kIntel, 15, P4 | SSE3, 1, 8},
        {kIntel, 15, P4 | SSE3 | SSSE3, 4, 8},
        {kIntel, 15, P4 | SSE3 | LongMode, 4, 0x20},
        {kIntel, 15, P4 | SSE3 | SSSE3 | LongMode, 2, 0x21},
        {kIntel, 15, P4 | SSE3 | SSSE3 | LongMode, 3, 0x22},
        // Intel, any other family: as any other processor.
        {kIntel, 4, 0, 1, 0},
        {kIntel, 0, P4 | SSE3 | SSSE3, 2, 0x21},
        {kIntel, 14, P4 | SSE3, 1, 0x42},
        {kIntel, 8, P4, 1, 0x41},
        {kIntel, 11, P3, 1, 0x40},
        // Any other processor, whatever its family.
        {kOther, 6, P4 | SSE3 | SSSE3, 2, 0x21},
        {kOther, 15, P4 | SSE3 | SSSE3 | LongMode, 3, 0x22},
        {kOther, 15, P4 | SSE3 | LongMode, 2, 0x42},
        {kOther, 6, P4, 1, 0x41},
        {kOther, 6, P3, 1, 0x40},
        {kOther, 5, MMX, 1, 0},
        {kOther, 5, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyProcessor(Traits(c.intel, c.family, c.features, c.cores)), c.code)
            << (c.intel ? "Intel" : "other") << " family " << c.family << " features " << c.features
            << " cores " << c.cores;
}

// With identifiable left true these traits would give 0x22, so the zero comes from that flag
// alone.
TEST(ClassifyProcessor, NoIdentificationInstructionGivesZero) {
    ProcessorTraits t = Traits(kIntel, 6, MMX | SSE | SSE2 | SSE3 | SSSE3, 4);
    t.identifiable = false;
    EXPECT_EQ(ClassifyProcessor(t), 0u);
}

// Readings of a processor whose highest leaves include all the ones used.
CpuidReadings IntelReadings() {
    CpuidReadings r;
    r.available = true;
    // The highest leaves, 0xB and 0x80000008, lie above leaf 4 and leaf 0x80000001, so tests can
    // set those registers and have them read. Tests of a missing leaf lower these limits.
    r.leaf0Eax = 0xB;
    // The vendor text is spread over EBX, EDX and ECX in that order, lowest byte first: 0x756E6547
    // holds the bytes 47 65 6E 75, which spell "Genu".
    r.leaf0Ebx = 0x756E6547; // "Genu"
    r.leaf0Edx = 0x49656E69; // "ineI"
    r.leaf0Ecx = 0x6C65746E; // "ntel"
    r.extendedLeaf0Eax = 0x80000008;
    return r;
}

TEST(DescribeProcessor, ReadsTheVendorFromLeafZero) {
    EXPECT_TRUE(DescribeProcessor(IntelReadings()).intel);
    CpuidReadings swapped = IntelReadings();
    // The same three words in another order must not pass, which shows that the order of the
    // registers is checked and not just their contents.
    std::swap(swapped.leaf0Ecx, swapped.leaf0Edx); // "GenuntelineI"
    EXPECT_FALSE(DescribeProcessor(swapped).intel);
    CpuidReadings other = IntelReadings();
    other.leaf0Ebx = 0x68747541; // "Auth"
    other.leaf0Edx = 0x69746E65; // "enti"
    other.leaf0Ecx = 0x444D4163; // "cAMD"
    EXPECT_FALSE(DescribeProcessor(other).intel);
    EXPECT_TRUE(DescribeProcessor(other).identifiable);
}

// For 0x00100F43 bits 8 to 11 are 0xF, giving 15. The extended family of 1 in bits 20 to 27 is not
// added, or the result would be 16. The classification rules are written for this plain value.
TEST(DescribeProcessor, FamilyIsBitsEightToElevenWithoutTheExtendedFamily) {
    const struct {
        uint32_t eax, family;
    } cases[] = {{0x000006F1, 6}, {0x00000F29, 15}, {0x00100F43, 15}, {0x0FF00F00, 15},
                 {0x00000543, 5}, {0x000000FF, 0},  {0xFFFFF0FF, 0}};
    for (const auto& c : cases) {
        CpuidReadings r = IntelReadings();
        r.leaf1Eax = c.eax;
        EXPECT_EQ(DescribeProcessor(r).family, c.family) << std::hex << c.eax;
    }
}

// The first rows set one bit each, which ties every trait to its own register and position. The
// row with all other bits set shows that nothing else switches a trait on.
TEST(DescribeProcessor, FeatureBitsOfLeafOne) {
    const struct {
        uint32_t ecx, edx;
        unsigned features;
    } cases[] = {
        {0, 1u << 23, MMX},
        {0, 1u << 25, SSE},
        {0, 1u << 26, SSE2},
        {1u << 0, 0, SSE3},
        {1u << 9, 0, SSSE3},
        {0xFFFFFDFE, 0xF9FFFFFF & ~(1u << 23), 0}, // every other bit, logical count 0
        {0xFFFFFFFF, 0xFFFFFFFF, MMX | SSE | SSE2 | SSE3 | SSSE3},
    };
    for (const auto& c : cases) {
        CpuidReadings r = IntelReadings();
        r.leaf1Ecx = c.ecx;
        r.leaf1Edx = c.edx;
        const ProcessorTraits t = DescribeProcessor(r);
        // Folding the traits back into a mask lets one comparison catch both a missing trait and
        // one set by mistake.
        const unsigned found = (t.mmx ? MMX : 0) | (t.sse ? SSE : 0) | (t.sse2 ? SSE2 : 0) |
                               (t.sse3 ? SSE3 : 0) | (t.ssse3 ? SSSE3 : 0);
        EXPECT_EQ(found, c.features) << std::hex << c.ecx << " " << c.edx;
    }
}

// The count is in bits 16 to 23 of EBX and the flag is bit 28 of EDX. 0x00020000 holds a count of
// 2 and passes with the flag, while 0xFF01FFFF holds only 1 despite the bits set around it. A
// count of 8 without the flag is ignored.
TEST(DescribeProcessor, SeveralLogicalNeedsTheFlagAndACountAboveOne) {
    const struct {
        uint32_t ebx, edx;
        bool several;
    } cases[] = {
        {0x00020000, 1u << 28, true},     {0x00FF0000, 1u << 28, true},
        {0x00010000, 1u << 28, false},    {0x00000000, 1u << 28, false},
        {0xFF01FFFF, 1u << 28, false},    {0x00080000, 0, false},
        {0x00080000, ~(1u << 28), false},
    };
    for (const auto& c : cases) {
        CpuidReadings r = IntelReadings();
        r.leaf1Ebx = c.ebx;
        r.leaf1Edx = c.edx;
        EXPECT_EQ(DescribeProcessor(r).severalLogical, c.several) << std::hex << c.ebx;
    }
}

// The count is bits 26 to 31 of leaf 4's EAX plus one: 3 in that field means 4 cores, and a full
// field means 64. When the highest leaf is below 4 the register is ignored and the answer is 1,
// even with 7 in the field.
TEST(DescribeProcessor, CoresPerPackageFromLeafFourWhenItExists) {
    const struct {
        uint32_t highestLeaf, leaf4Eax, cores;
    } cases[] = {{4, 0, 1},          {4, 1u << 26, 2}, {0xB, 3u << 26, 4}, {4, 0xFC000000, 64},
                 {4, 0x03FFFFFF, 1}, {3, 7u << 26, 1}, {1, 0xFC000000, 1}};
    for (const auto& c : cases) {
        CpuidReadings r = IntelReadings();
        r.leaf0Eax = c.highestLeaf;
        r.leaf4Eax = c.leaf4Eax;
        EXPECT_EQ(DescribeProcessor(r).coresPerPackage, c.cores)
            << c.highestLeaf << " " << std::hex << c.leaf4Eax;
    }
}

// Bit 29 of EDX counts only if the highest extended leaf is at least 0x80000001. A value such as
// 0x0000000B is not in the extended range at all, so it also means that the leaf does not exist.
TEST(DescribeProcessor, LongModeFromTheExtendedLeafWhenItExists) {
    const struct {
        uint32_t highestExtended, edx;
        bool longMode;
    } cases[] = {{0x80000001, 1u << 29, true},
                 {0x80000008, 0xFFFFFFFF, true},
                 {0x80000001, ~(1u << 29), false},
                 {0x80000000, 1u << 29, false},
                 {0, 1u << 29, false},
                 {0x0000000B, 1u << 29, false}};
    for (const auto& c : cases) {
        CpuidReadings r = IntelReadings();
        r.extendedLeaf0Eax = c.highestExtended;
        r.extendedLeaf1Edx = c.edx;
        EXPECT_EQ(DescribeProcessor(r).longMode, c.longMode) << std::hex << c.highestExtended;
    }
}

// The vendor still reads as Intel and the processor remains identifiable, but family 0 without
// features ends in code 0. The registers of leaf 1 are filled on purpose, so that any use of them
// would show.
TEST(DescribeProcessor, LeafOneIsIgnoredWhenTheHighestLeafIsZero) {
    CpuidReadings r = IntelReadings();
    r.leaf0Eax = 0;
    r.leaf1Eax = 0x6F1;
    r.leaf1Ecx = r.leaf1Edx = 0xFFFFFFFF;
    r.leaf1Ebx = 0x00FF0000;
    const ProcessorTraits t = DescribeProcessor(r);
    EXPECT_TRUE(t.identifiable);
    EXPECT_EQ(t.family, 0u);
    EXPECT_FALSE(t.mmx || t.sse || t.sse2 || t.sse3 || t.ssse3 || t.severalLogical);
    EXPECT_EQ(ProcessorCode(r), 0u);
}

// Unlike a highest leaf of zero, this also clears identifiable, although the vendor and feature
// registers are filled in.
TEST(ProcessorCode, WithoutTheIdentificationFlagNothingElseCounts) {
    CpuidReadings r = IntelReadings();
    r.available = false;
    r.leaf1Eax = 0x6F1;
    r.leaf1Ecx = r.leaf1Edx = 0xFFFFFFFF;
    EXPECT_FALSE(DescribeProcessor(r).identifiable);
    EXPECT_EQ(ProcessorCode(r), 0u);
}

// Register values as processors of each kind report them.
TEST(ProcessorCode, TypicalProcessorsFromTheirRegisters) {
    const uint32_t mmx = 1u << 23, sse = 1u << 25, sse2 = 1u << 26, htt = 1u << 28;
    const uint32_t sse3 = 1u << 0, ssse3 = 1u << 9;
    // The Northwood row can be followed by hand: signature 0xF29 gives family 15, a logical count
    // of 2 with the htt bit gives several logical processors, and SSE2 without SSE3 leads to code
    // 7 and level 2. The Core Duo row has family 6, two cores from leaf 4 and SSE3 without SSSE3,
    // hence code 0xB and level 3.
    const struct {
        const char* name;
        bool intel;
        uint32_t highestLeaf, signature, logical, ecx, edx, leaf4Eax, highestExtended, extendedEdx;
        uint32_t code;
        int32_t level;
    } cases[] = {
        {"Pentium MMX", kIntel, 1, 0x543, 0, 0, mmx, 0, 0, 0, 2, 0},
        {"Pentium III", kIntel, 3, 0x683, 0, 0, mmx | sse, 0, 0, 0, 5, 1},
        {"Pentium 4 Northwood, HT", kIntel, 2, 0xF29, 0x00020000, 0, mmx | sse | sse2 | htt, 0,
         0x80000004, 0, 7, 2},
        {"Pentium 4 Willamette", kIntel, 2, 0xF12, 0x00010000, 0, mmx | sse | sse2 | htt, 0,
         0x80000004, 0, 6, 2},
        {"Pentium 4 Prescott, 32-bit", kIntel, 5, 0xF41, 0x00020000, sse3, mmx | sse | sse2 | htt,
         0, 0x80000008, 0, 8, 3},
        {"Pentium 4 Prescott, 64-bit", kIntel, 5, 0xF43, 0x00020000, sse3, mmx | sse | sse2 | htt,
         0, 0x80000008, 1u << 29, 0x20, 3},
        {"Pentium M", kIntel, 2, 0x6D8, 0, 0, mmx | sse | sse2, 0, 0x80000004, 0, 9, 2},
        {"Core Duo", kIntel, 10, 0x6E8, 0x00020000, sse3, mmx | sse | sse2 | htt, 1u << 26,
         0x80000008, 0, 0xB, 3},
        {"Core 2 Duo", kIntel, 10, 0x6FB, 0x00020000, sse3 | ssse3, mmx | sse | sse2 | htt,
         1u << 26, 0x80000008, 1u << 29, 0x21, 4},
        {"Core i7, 4 cores", kIntel, 11, 0x106A5, 0x00100000, sse3 | ssse3, mmx | sse | sse2 | htt,
         7u << 26, 0x80000008, 1u << 29, 0x22, 4},
        {"Athlon XP", kOther, 1, 0x681, 0, 0, mmx | sse, 0, 0x80000008, 0, 0x40, 1},
        {"Athlon 64 X2", kOther, 1, 0x20FB1, 0x00020000, sse3, mmx | sse | sse2 | htt, 0,
         0x80000018, 1u << 29, 0x42, 3},
        {"Phenom", kOther, 5, 0x100F22, 0x00040000, sse3, mmx | sse | sse2 | htt, 0, 0x8000001B,
         1u << 29, 0x42, 3},
    };
    for (const auto& c : cases) {
        CpuidReadings r = IntelReadings();
        // Replacing the first word is enough to make the vendor something other than Intel, since
        // all three have to match.
        if (!c.intel)
            r.leaf0Ebx = 0x68747541; // "Auth"
        r.leaf0Eax = c.highestLeaf;
        r.leaf1Eax = c.signature;
        r.leaf1Ebx = c.logical;
        r.leaf1Ecx = c.ecx;
        r.leaf1Edx = c.edx;
        r.leaf4Eax = c.leaf4Eax;
        r.extendedLeaf0Eax = c.highestExtended;
        r.extendedLeaf1Edx = c.extendedEdx;
        EXPECT_EQ(ProcessorCode(r), c.code) << c.name;
        EXPECT_EQ(DispatchLevelForCode(ProcessorCode(r)), c.level) << c.name;
    }
}

// Code 0x23 belongs to level 4 although no row of the classification table above produces it.
TEST(DispatchLevelForCode, ListedCodesAndZeroForEveryOther) {
    const struct {
        int32_t level;
        std::set<uint32_t> codes;
    } levels[] = {
        {1, {5, 0x10, 0x11, 0x40}},
        {2, {6, 7, 9, 0x41}},
        {3, {8, 0xA, 0xB, 0x20, 0x42}},
        {4, {0x21, 0x22, 0x23, 0x43}},
    };
    // Scanning well past the listed codes also catches a lookup that uses only the low byte: 0x122
    // must give 0, not the level of 0x22.
    for (uint32_t code = 0; code <= 0x1000; ++code) {
        int32_t expected = 0;
        for (const auto& l : levels)
            if (l.codes.count(code))
                expected = l.level;
        EXPECT_EQ(DispatchLevelForCode(code), expected) << std::hex << code;
    }
    EXPECT_EQ(DispatchLevelForCode(0xFFFFFFFF), 0);
    // The low bits equal the listed code 0x22, so a lookup that dropped the high bits would answer
    // 4.
    EXPECT_EQ(DispatchLevelForCode(0x80000022), 0);
}

// On every processor whose later extensions come with the second ones (as on
// every real one), the chosen routines only use instructions it has.
TEST(DispatchLevelForCode, NeverChoosesRoutinesTheProcessorCannotRun) {
    // The 128 values cover every combination of the seven feature flags. Families 5, 6, 7 and 15
    // have Intel rules of their own, while 0 and 4 fall through to the general ones. One, two and
    // three cores reach both sides of each core limit in the table.
    for (const bool intel : {kIntel, kOther})
        for (const uint32_t family : {0u, 4u, 5u, 6u, 7u, 15u})
            for (unsigned features = 0; features < 128; ++features)
                for (const uint32_t cores : {1u, 2u, 3u}) {
                    if ((features & (SSE3 | SSSE3)) && !(features & SSE2))
                        continue;
                    const ProcessorTraits t = Traits(intel, family, features, cores);
                    const int32_t level = DispatchLevelForCode(ClassifyProcessor(t));
                    EXPECT_TRUE(ProcessorRunsLevel(t, level))
                        << intel << " " << family << " " << features << " " << cores;
                }
}

// Levels 0 and 1 need none of these extensions, level 2 needs SSE2, level 3 SSE3 and level 4
// SSSE3. The levels are not cumulative: the last processor has SSSE3 without SSE3, so it runs
// level 4 but not level 3.
TEST(ProcessorRunsLevel, EachLevelNeedsItsExtensions) {
    const ProcessorTraits none = Traits(kIntel, 6, 0, 1);
    const ProcessorTraits sse2 = Traits(kIntel, 6, SSE2, 1);
    const ProcessorTraits sse3 = Traits(kIntel, 6, SSE2 | SSE3, 1);
    const ProcessorTraits ssse3 = Traits(kIntel, 15, SSE2 | SSSE3, 1);
    const struct {
        const ProcessorTraits& traits;
        bool runs[kDispatchLevels];
    } cases[] = {{none, {true, true, false, false, false}},
                 {sse2, {true, true, true, false, false}},
                 {sse3, {true, true, true, true, false}},
                 {ssse3, {true, true, true, false, true}}};
    for (const auto& c : cases)
        for (int32_t level = 0; level < kDispatchLevels; ++level)
            EXPECT_EQ(ProcessorRunsLevel(c.traits, level), c.runs[level]) << level;
    // Levels outside 0 to kDispatchLevels - 1 are refused, even for a processor that runs the
    // highest one.
    EXPECT_FALSE(ProcessorRunsLevel(ssse3, -1));
    EXPECT_FALSE(ProcessorRunsLevel(ssse3, kDispatchLevels));
}

// The expected size is the plain product of the four values: 8 ways of 1 partition, 64-byte lines
// and 64 sets make 32768 bytes.
TEST(CacheSizeOf, WaysTimesPartitionsTimesLineSizeTimesSets) {
    const struct {
        uint32_t ways, partitions, lineSize, sets, bytes;
    } cases[] = {
        {8, 1, 64, 64, 32 << 10},     // first-level data cache
        {16, 1, 64, 4096, 4 << 20},   // shared second-level cache
        {11, 1, 64, 53248, 37486592}, // third-level cache of 35.75 MiB
        {4, 2, 64, 128, 64 << 10},    // two partitions
        {1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        // Each field stores its value minus one: ways from bit 22, partitions from bit 12 and line
        // size from bit 0. The first row packs to 0x1C0003F, and its 64 sets are passed as 63.
        const uint32_t ebx = (c.ways - 1) << 22 | (c.partitions - 1) << 12 | (c.lineSize - 1);
        EXPECT_EQ(CacheSizeOf(ebx, c.sets - 1), c.bytes) << c.ways << " ways, " << c.sets;
    }
    // Full fields mean 1024 ways, 1024 partitions, 4096-byte lines and 2^32 sets, a product of
    // 2^64. That wraps to zero even in 64 bits, so the result has to be capped rather than
    // truncated.
    EXPECT_EQ(CacheSizeOf(0xFFFFFFFF, 0xFFFFFFFF), UINT32_MAX);
}

// Four MiB is only the answer for a cache size of 0, not a lower limit: a 4 MiB cache gives 2 MiB.
TEST(StreamingThresholdFor, HalfTheLargestCacheOrFourMiB) {
    EXPECT_EQ(StreamingThresholdFor(37486592), 18743296u);
    EXPECT_EQ(StreamingThresholdFor(4 << 20), 2u << 20);
    EXPECT_EQ(StreamingThresholdFor(0), 4u << 20);
}

// Both globals must still hold their start-up values when this runs, so a test that changes them
// has to put them back.
TEST(DispatchLevel, SetAtStartUpFromThisProcessor) {
    const CpuidReadings readings = ReadCpuid();
    ASSERT_TRUE(readings.available);
    EXPECT_GE(readings.leaf0Eax, 1u);
    EXPECT_EQ(DispatchLevel, DispatchLevelForCode(ProcessorCode(readings)));
    EXPECT_TRUE(ProcessorRunsLevel(DescribeProcessor(readings), DispatchLevel));
    EXPECT_EQ(BlockStreamFrom, StreamingThresholdFor(ReadLargestCacheSize()));
}

} // namespace
