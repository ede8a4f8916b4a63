#pragma once
// Classification of the processor from its identification instruction
// (CPUID), and the choice of the byte primitives' routines that follows from
// it. The classification is a pure function of the register values, so that
// every rule can be checked against a table of readings; `ReadCpuid` supplies
// the real ones.

#include <cstdint>

// Register values of the identification leaves the classification uses.
// Leaves the processor does not have read as zero.
struct CpuidReadings {
    bool available = false;        // the identification flag (bit 21 of the flags) can be toggled
    uint32_t leaf0Eax = 0;         // highest basic leaf
    uint32_t leaf0Ebx = 0;         // vendor identification, first four characters
    uint32_t leaf0Edx = 0;         // ... next four
    uint32_t leaf0Ecx = 0;         // ... last four
    uint32_t leaf1Eax = 0;         // signature: family in bits 8 to 11
    uint32_t leaf1Ebx = 0;         // logical processors per package in bits 16 to 23
    uint32_t leaf1Ecx = 0;         // feature bits
    uint32_t leaf1Edx = 0;         // feature bits
    uint32_t leaf4Eax = 0;         // cores per package, less one, in bits 26 to 31
    uint32_t extendedLeaf0Eax = 0; // highest extended leaf
    uint32_t extendedLeaf1Edx = 0; // extended feature bits: 64-bit mode in bit 29
};

// What the classification looks at, decoded from the readings.
struct ProcessorTraits {
    bool identifiable = false;
    bool intel = false;
    uint32_t family = 0; // without the extended family
    bool mmx = false;
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool severalLogical = false; // more than one logical processor per package
    bool longMode = false;
    uint32_t coresPerPackage = 1;
};

// Decodes the bits the classification uses; leaves beyond the highest one
// reported are ignored.
ProcessorTraits DescribeProcessor(const CpuidReadings& readings);

// The processor code of the traits (0 for a processor without the
// identification instruction).
uint32_t ClassifyProcessor(const ProcessorTraits& traits);

// ClassifyProcessor(DescribeProcessor(readings)).
uint32_t ProcessorCode(const CpuidReadings& readings);

// The level of routines (0 to 4) the byte primitives use for a processor code.
int32_t DispatchLevelForCode(uint32_t code);

// True when the processor has every instruction set the routines of `level`
// use: level 2 the second streaming extensions, level 3 also the third,
// level 4 the second and the supplemental third. Levels 0 and 1 run anywhere.
bool ProcessorRunsLevel(const ProcessorTraits& traits, int32_t level);

// Executes the identification instruction on this processor.
CpuidReadings ReadCpuid();

// Size in bytes of the cache that a deterministic cache parameters leaf
// (leaf 4, or 0x8000001D on other vendors' processors) describes in EBX and
// ECX: ways x partitions x line size x sets.
uint32_t CacheSizeOf(uint32_t ebx, uint32_t ecx);

// Size in bytes of the largest of this processor's caches; 0 when the
// identification instruction does not tell.
uint32_t ReadLargestCacheSize();

// True when this processor reports enhanced string moves (leaf 7, EBX bit 9):
// its byte string move copies whole cache lines at any alignment.
bool ReadFastStringMoves();
