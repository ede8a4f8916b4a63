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
