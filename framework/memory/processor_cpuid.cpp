#include "framework/memory/processor.h"

#include <cpuid.h>

namespace {

constexpr uint32_t kIdentificationFlag = 1u << 21;

// A processor has the identification instruction when bit 21 of its flags
// register can be changed. The flags are restored afterwards.
bool IdentificationFlagToggles() {
    uint32_t original, toggled;
    asm volatile("pushfl\n\t"
                 "pushfl\n\t"
                 "popl %0\n\t"
                 "movl %0, %1\n\t"
                 "xorl %2, %0\n\t"
                 "pushl %0\n\t"
                 "popfl\n\t"
                 "pushfl\n\t"
                 "popl %0\n\t"
                 "popfl"
                 : "=&r"(toggled), "=&r"(original)
                 : "i"(kIdentificationFlag)
                 : "cc");
    return ((toggled ^ original) & kIdentificationFlag) != 0;
}

constexpr uint32_t kMaxCacheLevels = 16;

// The largest cache a deterministic cache parameters leaf lists; its
// sub-leaves end with a cache type of 0.
uint32_t LargestListedCache(uint32_t leaf) {
    uint32_t largest = 0;
    for (uint32_t index = 0; index < kMaxCacheLevels; ++index) {
        uint32_t eax, ebx, ecx, edx;
        __cpuid_count(leaf, index, eax, ebx, ecx, edx);
        if ((eax & 0x1F) == 0)
            break;
        const uint32_t size = CacheSizeOf(ebx, ecx);
        largest = size > largest ? size : largest;
    }
    return largest;
}

} // namespace

CpuidReadings ReadCpuid() {
    CpuidReadings r;
    r.available = IdentificationFlagToggles();
    if (!r.available)
        return r;
    __cpuid(0, r.leaf0Eax, r.leaf0Ebx, r.leaf0Ecx, r.leaf0Edx);
    if (r.leaf0Eax >= 1)
        __cpuid(1, r.leaf1Eax, r.leaf1Ebx, r.leaf1Ecx, r.leaf1Edx);
    uint32_t unusedEbx, unusedEcx, unusedEdx;
    if (r.leaf0Eax >= 4)
        __cpuid_count(4, 0, r.leaf4Eax, unusedEbx, unusedEcx, unusedEdx);
    __cpuid(0x80000000, r.extendedLeaf0Eax, unusedEbx, unusedEcx, unusedEdx);
    if (r.extendedLeaf0Eax >= 0x80000001) {
        uint32_t unusedEax;
        __cpuid(0x80000001, unusedEax, unusedEbx, unusedEcx, r.extendedLeaf1Edx);
    }
    return r;
}

bool ReadFastStringMoves() {
    constexpr uint32_t kEnhancedStringMoves = 1u << 9;
    const CpuidReadings r = ReadCpuid();
    if (r.leaf0Eax < 7)
        return false;
    uint32_t eax, ebx, ecx, edx;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & kEnhancedStringMoves) != 0;
}

uint32_t ReadLargestCacheSize() {
    const CpuidReadings r = ReadCpuid();
    uint32_t largest = 0;
    if (r.leaf0Eax >= 4 && DescribeProcessor(r).intel)
        largest = LargestListedCache(4);
    else if (r.extendedLeaf0Eax >= 0x8000001D)
        largest = LargestListedCache(0x8000001D);
    if (largest == 0 && r.extendedLeaf0Eax >= 0x80000006) {
        // Second-level size in KiB in ECX bits 16 to 31, third-level size in
        // units of 512 KiB in EDX bits 18 to 31.
        uint32_t eax, ebx, ecx, edx;
        __cpuid(0x80000006, eax, ebx, ecx, edx);
        const uint32_t secondLevel = (ecx >> 16) << 10, thirdLevel = (edx >> 18) << 19;
        largest = secondLevel > thirdLevel ? secondLevel : thirdLevel;
    }
    return largest;
}
