/*
 * Turns CPUID register values into a processor code, and that code into a routine level for the
 * byte primitives. The readings are first decoded into traits, which are then classified by
 * vendor, family and features; a separate check compares a level with the traits directly. Cache
 * sizes are computed here too. The functions keep no state and depend only on their arguments.
 */
#include "framework/memory/processor.h"

#include <cstdint>

namespace {

// "GenuineIntel" as the vendor identification spreads it over EBX, EDX, ECX.
constexpr uint32_t kIntelEbx = 0x756E6547; // "Genu"
constexpr uint32_t kIntelEdx = 0x49656E69; // "ineI"
constexpr uint32_t kIntelEcx = 0x6C65746E; // "ntel"

constexpr uint32_t kExtendedFeatureLeaf = 0x80000001;

constexpr bool Bit(uint32_t value, int bit) {
    return (value >> bit) & 1;
}

// Processors with the supplemental third extensions: one code for packages of
// up to two cores, another for more.
uint32_t Ssse3Code(const ProcessorTraits& t) {
    return t.coresPerPackage > 2 ? 0x22 : 0x21;
}

// Tests run from the newest extension down, so the first match decides.
uint32_t IntelFamily6Code(const ProcessorTraits& t) {
    if (t.sse2) {
        if (t.ssse3)
            return Ssse3Code(t);
        if (t.sse3)
            return t.coresPerPackage > 1 ? 0xB : 0xA;
        return 9;
    }
    if (t.sse)
        return 5;
    return t.mmx ? 4 : 3;
}

uint32_t IntelFamily15Code(const ProcessorTraits& t) {
    if (!t.sse2)
        return 0x11;
    if (!t.sse3) {
        if (t.ssse3)
            return 0x43;
        return t.severalLogical ? 7 : 6;
    }
    if (!t.longMode)
        return 8;
    return t.ssse3 ? Ssse3Code(t) : 0x20;
}

uint32_t GenericCode(const ProcessorTraits& t) {
    if (t.ssse3)
        return Ssse3Code(t);
    if (t.sse3)
        return 0x42;
    if (t.sse2)
        return 0x41;
    return t.sse ? 0x40 : 0;
}

} // namespace

ProcessorTraits DescribeProcessor(const CpuidReadings& r) {
    ProcessorTraits t;
    if (!r.available)
        return t;
    t.identifiable = true;
    t.intel = r.leaf0Ebx == kIntelEbx && r.leaf0Edx == kIntelEdx && r.leaf0Ecx == kIntelEcx;
    if (r.leaf0Eax >= 1) {
        // A signature of 0x6F6 gives family 6.
        t.family = (r.leaf1Eax >> 8) & 0xF;
        t.mmx = Bit(r.leaf1Edx, 23);
        t.sse = Bit(r.leaf1Edx, 25);
        t.sse2 = Bit(r.leaf1Edx, 26);
        // The logical processor count is used only when feature bit 28 is set.
        t.severalLogical = Bit(r.leaf1Edx, 28) && ((r.leaf1Ebx >> 16) & 0xFF) > 1;
        t.sse3 = Bit(r.leaf1Ecx, 0);
        t.ssse3 = Bit(r.leaf1Ecx, 9);
    }
    // The field holds the count less one, so 3 means four cores; without leaf 4 the default of 1
    // stays.
    if (r.leaf0Eax >= 4)
        t.coresPerPackage = (r.leaf4Eax >> 26) + 1;
    if (r.extendedLeaf0Eax >= kExtendedFeatureLeaf)
        t.longMode = Bit(r.extendedLeaf1Edx, 29);
    return t;
}

uint32_t ClassifyProcessor(const ProcessorTraits& t) {
    if (!t.identifiable)
        return 0;
    if (t.intel) {
        switch (t.family) {
        case 5:
            return t.mmx ? 2 : 1;
        case 6:
            return IntelFamily6Code(t);
        case 7:
            return 0x10;
        case 15:
            return IntelFamily15Code(t);
        default:
            break;
        }
    }
    // Other vendors, and Intel families without a case above, are judged by features alone.
    return GenericCode(t);
}

uint32_t ProcessorCode(const CpuidReadings& readings) {
    return ClassifyProcessor(DescribeProcessor(readings));
}

int32_t DispatchLevelForCode(uint32_t code) {
    switch (code) {
    case 5:
    case 0x10:
    case 0x11:
    case 0x40:
        return 1;
    case 6:
    case 7:
    case 9:
    case 0x41:
        return 2;
    case 8:
    case 0xA:
    case 0xB:
    case 0x20:
    case 0x42:
        return 3;
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x43:
        return 4;
    // Codes 0 to 4 end here, as does any code not listed.
    default:
        return 0;
    }
}

uint32_t CacheSizeOf(uint32_t ebx, uint32_t ecx) {
    // Each field is stored less one: EBX 0x01C0003F and ECX 63 mean 8 ways, 1 partition, 64-byte
    // lines and 64 sets, so 32 KiB.
    const uint64_t ways = (ebx >> 22) + 1, partitions = ((ebx >> 12) & 0x3FF) + 1,
                   lineSize = (ebx & 0xFFF) + 1, sets = uint64_t{ecx} + 1;
    const uint64_t setBytes = ways * partitions * lineSize; // at most 2 to the 32
    // Dividing avoids a product that could reach 2 to the 64 and wrap; sizes beyond 32 bits become
    // UINT32_MAX.
    return sets > UINT32_MAX / setBytes ? UINT32_MAX : static_cast<uint32_t>(setBytes * sets);
}

bool ProcessorRunsLevel(const ProcessorTraits& t, int32_t level) {
    switch (level) {
    case 0:
    case 1:
        return true;
    case 2:
        return t.sse2;
    case 3:
        return t.sse2 && t.sse3;
    // Level 4 does not ask for sse3, so passing it does not imply passing level 3.
    case 4:
        return t.sse2 && t.ssse3;
    default:
        return false;
    }
}
