#pragma once
// Small process-wide queries about the display, the operating system, the
// code page and memory. The colour count, the version record and the code
// page flag are computed on first use and held for the life of the process;
// the others ask the system each time.
//
// Without a display (the POSIX build) the colour count is 0, the monitor
// count 0, the screen count 1, and the screen width and height 0.

#include "framework/platform/system_info.h"
#include "framework/strings/string_code_page.h" // IsMultiByteCodePage, also cached

#include <cstdint>

using OsVersionRecord = platform::OsVersionRecord;
using MemoryStatusRecord = platform::MemoryStatusRecord;

// Number of colours of the display, 0 to 2147483647.
int32_t GetDisplayColourCount();

// The operating-system version record; the same one for every caller.
const OsVersionRecord& GetOsVersionInfo();

// The system's count of display monitors, as reported (it may be 0).
int32_t GetMonitorCount();

// Screens side by side on the desktop, at least 1.
int32_t GetScreenCount();

// Width in pixels of one screen.
int32_t GetSingleScreenWidth();

// Height in pixels of the primary screen.
int32_t GetScreenHeight();

// Sets the record's length to 64 and has the system fill it; false when it
// does not.
bool GetMemoryStatus(MemoryStatusRecord& record);
