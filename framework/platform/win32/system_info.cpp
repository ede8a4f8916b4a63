/*
 * Answers display, version and memory questions from the Windows calls. The two record queries
 * pass the caller's size field on to the system, fill a native structure, and copy it over field
 * by field only on success, so a failed query leaves the caller's record as it was.
 */
#include "framework/platform/system_info.h"

#include <windows.h>

#include <cstring>

namespace platform {

DisplayDepth QueryDisplayDepth() {
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!display)
        return {0, 0};
    const DisplayDepth depth{GetDeviceCaps(display, BITSPIXEL), GetDeviceCaps(display, PLANES)};
    // A context made by CreateDCA is owned here and must be deleted, after both values have been
    // read from it.
    DeleteDC(display);
    return depth;
}

int32_t QueryMonitorCount() {
    return GetSystemMetrics(SM_CMONITORS);
}

int32_t QueryScreenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}

int32_t QueryScreenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

bool QueryOsVersion(OsVersionRecord& record) {
    OSVERSIONINFOA info{};
    // The system checks this size and refuses one it does not know, so the caller must set it
    // before the call.
    info.dwOSVersionInfoSize = record.size;
    if (!GetVersionExA(&info))
        return false;
    record.majorVersion = info.dwMajorVersion;
    record.minorVersion = info.dwMinorVersion;
    record.buildNumber = info.dwBuildNumber;
    record.platformId = info.dwPlatformId;
    static_assert(sizeof(record.servicePack) == sizeof(info.szCSDVersion), "same text field");
    // The whole 128-byte field is copied, terminator included; the assertion above keeps the copy
    // within both arrays.
    std::memcpy(record.servicePack, info.szCSDVersion, sizeof(record.servicePack));
    return true;
}

bool QueryMemoryStatus(MemoryStatusRecord& record) {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless this is the structure's exact size, 64.
    status.dwLength = record.length;
    if (!GlobalMemoryStatusEx(&status))
        return false;
    record.memoryLoad = status.dwMemoryLoad;
    record.totalPhysical = status.ullTotalPhys;
    record.availablePhysical = status.ullAvailPhys;
    record.totalPageFile = status.ullTotalPageFile;
    record.availablePageFile = status.ullAvailPageFile;
    // The virtual sizes describe the calling process's address space, not the whole machine.
    record.totalVirtual = status.ullTotalVirtual;
    record.availableVirtual = status.ullAvailVirtual;
    record.availableExtendedVirtual = status.ullAvailExtendedVirtual;
    return true;
}

} // namespace platform
