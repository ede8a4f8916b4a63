/*
 * Feeds platform queries into the arithmetic functions and passes on the results. The colour count
 * and version record sit in function-local statics, which the language initialises once even when
 * several threads call first. Later display changes therefore reach the monitor and size functions
 * but not the colour count.
 */
#include "launcher/system_info.h"

#include "launcher/system_info_arithmetic.h"

namespace {

constexpr uint32_t kVersionRecordSize = sizeof(OsVersionRecord);
constexpr uint32_t kMemoryStatusLength = sizeof(MemoryStatusRecord);

OsVersionRecord ReadOsVersion() {
    OsVersionRecord record{};
    // The size is set before the query, and the other fields start at zero.
    record.size = kVersionRecordSize;
    platform::QueryOsVersion(record);
    return record;
}

} // namespace

int32_t GetDisplayColourCount() {
    static const int32_t colours = [] {
        const platform::DisplayDepth depth = platform::QueryDisplayDepth();
        return ColourCountOf(depth.bitsPerPixel, depth.planes);
    }();
    return colours;
}

const OsVersionRecord& GetOsVersionInfo() {
    static const OsVersionRecord record = ReadOsVersion();
    return record;
}

int32_t GetMonitorCount() {
    return platform::QueryMonitorCount();
}

int32_t GetScreenCount() {
    return ScreenCountOf(GetMonitorCount(), platform::QueryScreenWidth(), GetScreenHeight());
}

int32_t GetSingleScreenWidth() {
    // Monitor count, width and height are read afresh on each call, so the result follows the
    // current desktop.
    return SingleScreenWidthOf(GetMonitorCount(), platform::QueryScreenWidth(), GetScreenHeight());
}

int32_t GetScreenHeight() {
    return platform::QueryScreenHeight();
}

bool GetMemoryStatus(MemoryStatusRecord& record) {
    // Overwrites whatever length the caller had set, so the record may arrive uninitialised.
    record.length = kMemoryStatusLength;
    return platform::QueryMemoryStatus(record);
}
