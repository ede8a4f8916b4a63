/*
 * Computes colour and screen figures from plain numbers, holding them in range so that odd display
 * reports cause neither overflow nor division by zero.
 */
#include "launcher/system_info_arithmetic.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr int32_t kMostColours = std::numeric_limits<int32_t>::max();

// Some systems report no monitor where there is one screen; dividing by that
// count must not fail.
int32_t MonitorsAtLeastOne(int32_t monitorCount) {
    return std::max(monitorCount, 1);
}

} // namespace

int32_t ColourCountOf(int32_t bitsPerPixel, int32_t planes) {
    if (bitsPerPixel == 32)
        return kMostColours;
    // 24 bits and one plane give 16777216. The 64-bit shift leaves room for 31 bits, whose
    // 2147483648 is then clamped to 2147483647.
    const int64_t colours = planes * (int64_t{1} << (static_cast<uint32_t>(bitsPerPixel) % 32));
    return static_cast<int32_t>(std::clamp<int64_t>(colours, 0, kMostColours));
}

int32_t ScreenCountOf(int32_t monitorCount, int32_t width, int32_t height) {
    if (monitorCount > 1)
        return monitorCount;
    if (height <= 0)
        return 1;
    // A 2560 by 1024 desktop gives 2. Subtracting 1 makes an exact 2048 by 1024 count as one
    // screen.
    const int64_t screens = (int64_t{width} - 1) / height;
    return screens > 0 ? static_cast<int32_t>(screens) : 1;
}

int32_t SingleScreenWidthOf(int32_t monitorCount, int32_t width, int32_t height) {
    // The divisor is at least 1: several monitors give count / count, otherwise it is the estimate
    // itself. With one monitor, 2560 by 1024 gives 1280.
    return width / (ScreenCountOf(monitorCount, width, height) / MonitorsAtLeastOne(monitorCount));
}
