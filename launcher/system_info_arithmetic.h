#pragma once
// The arithmetic of the system information services, apart from the
// queries that feed it.

#include <cstdint>

// Colours of a display: 2147483647 for 32 bits per pixel, otherwise planes
// times 2 to the power (bits modulo 32), held to 0..2147483647.
int32_t ColourCountOf(int32_t bitsPerPixel, int32_t planes);

// Screens side by side on the desktop, at least 1: the monitor count when
// there are several monitors, otherwise an estimate from the desktop's
// shape, (width - 1) / height. A monitor count of 0 counts as 1, and a
// height of 0 or less (no display) gives 1.
int32_t ScreenCountOf(int32_t monitorCount, int32_t width, int32_t height);

// Width of one screen: the desktop width divided by
// (screen count / monitor count), a monitor count of 0 counting as 1.
int32_t SingleScreenWidthOf(int32_t monitorCount, int32_t width, int32_t height);
