#pragma once
// Raw queries about the display, the operating system and memory. The
// records have the layout of the Windows ones they stand for.

#include <cstdint>

namespace platform {

// The operating-system version record (148 bytes).
struct OsVersionRecord {
    uint32_t size; // set to 148 by the caller
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId; // 1: the old 9x family, 2: the NT family
    char servicePack[128];
};

// The extended memory-status record (64 bytes). Sizes in bytes.
struct MemoryStatusRecord {
    uint32_t length;     // set to 64 by the caller
    uint32_t memoryLoad; // percentage of physical memory in use
    uint64_t totalPhysical;
    uint64_t availablePhysical;
    uint64_t totalPageFile;
    uint64_t availablePageFile;
    uint64_t totalVirtual;
    uint64_t availableVirtual;
    uint64_t availableExtendedVirtual;
};

static_assert(sizeof(OsVersionRecord) == 148, "the version record has 148 bytes");
static_assert(sizeof(MemoryStatusRecord) == 64, "the memory-status record has 64 bytes");

// Colour depth of the display.
struct DisplayDepth {
    int32_t bitsPerPixel;
    int32_t planes;
};

// The display's depth; zeros when there is no display.
DisplayDepth QueryDisplayDepth();

// The number of display monitors; 0 when there is none.
int32_t QueryMonitorCount();

// The primary screen's size in pixels; zeros when there is no display.
int32_t QueryScreenWidth();
int32_t QueryScreenHeight();

// Fills `record` after its size field; false when the system does not.
bool QueryOsVersion(OsVersionRecord& record);

// Fills `record` after its length field; false when the system does not.
bool QueryMemoryStatus(MemoryStatusRecord& record);

} // namespace platform
