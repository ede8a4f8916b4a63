#include "launcher/system_info.h"
#include "launcher/system_info_arithmetic.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ColourCountOf, PlanesTimesTwoToTheBitsHeldToTheSignedRange) {
    const struct {
        int32_t bits, planes, colours;
    } cases[] = {
        {8, 1, 256},      {15, 1, 32768},     {16, 1, 65536},       {24, 1, 16777216},
        {32, 1, INT_MAX}, {32, 4, INT_MAX},   {32, 0, INT_MAX},     {1, 1, 2},
        {4, 1, 16},       {1, 4, 8},          {8, 2, 512},          {0, 1, 1},
        {0, 0, 0},        {8, 0, 0},          {8, -1, 0},           {31, 1, INT_MAX},
        {30, 1, 1 << 30}, {24, 128, INT_MAX}, {24, 127, 127 << 24}, {33, 1, 2},
        {48, 1, 65536},   {64, 1, 1},         {-1, 1, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColourCountOf(c.bits, c.planes), c.colours) << c.bits << " bits, " << c.planes;
}

TEST(ScreenGeometry, CountAndSingleWidthFromMonitorsAndDesktop) {
    const struct {
        int32_t monitors, width, height, screens, singleWidth;
    } cases[] = {
        // One monitor: the desktop's shape estimates the screens.
        {1, 2048, 768, 2, 1024},
        {1, 1280, 1024, 1, 1280},
        {1, 3840, 1024, 3, 1280},
        {1, 768, 1024, 1, 768},
        {1, 2560, 1024, 2, 1280},
        {1, 1920, 1080, 1, 1920},
        {1, 2048, 1024, 1, 2048},
        {1, 2049, 1024, 2, 1024},
        {1, 1, 1, 1, 1},
        // Several monitors: the count is theirs, the width the primary's.
        {2, 2560, 1024, 2, 2560},
        {2, 1280, 1024, 2, 1280},
        {3, 1024, 768, 3, 1024},
        // A count of 0 (or below) counts as one monitor.
        {0, 2560, 1024, 2, 1280},
        {0, 1920, 1080, 1, 1920},
        {-1, 3840, 1024, 3, 1280},
        // No display: one screen of width 0; a height of 0 does not divide.
        {0, 0, 0, 1, 0},
        {1, 1024, 0, 1, 1024},
        {1, 1024, -5, 1, 1024},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenCountOf(c.monitors, c.width, c.height), c.screens)
            << c.monitors << " monitors, " << c.width << " by " << c.height;
        EXPECT_EQ(SingleScreenWidthOf(c.monitors, c.width, c.height), c.singleWidth)
            << c.monitors << " monitors, " << c.width << " by " << c.height;
    }
}

// The Windows tree runs on one virtual display of 24 bits per pixel; the
// POSIX build has no display at all.
TEST(SystemInfo, AnswersForTheDisplayTheTestsRunOn) {
#ifdef _WIN32
    EXPECT_GT(GetDisplayColourCount(), 256); // enough for the startup screen
    EXPECT_EQ(GetMonitorCount(), 1);
    EXPECT_EQ(GetScreenCount(), 1);
    EXPECT_GT(GetScreenHeight(), 0);
    EXPECT_GE(GetSingleScreenWidth(), GetScreenHeight()); // one landscape screen
#else
    EXPECT_EQ(GetDisplayColourCount(), 0);
    EXPECT_EQ(GetMonitorCount(), 0);
    EXPECT_EQ(GetScreenCount(), 1);
    EXPECT_EQ(GetSingleScreenWidth(), 0);
    EXPECT_EQ(GetScreenHeight(), 0);
#endif
}

TEST(SystemInfo, VersionRecordIsFilledOnceAndShared) {
    const OsVersionRecord& record = GetOsVersionInfo();
    EXPECT_EQ(&GetOsVersionInfo(), &record);
    EXPECT_EQ(record.size, 148u);
    EXPECT_EQ(record.platformId, 2u); // the NT family on Windows; so reported on Linux
    EXPECT_GT(record.majorVersion, 0u);
    EXPECT_LT(std::char_traits<char>::length(record.servicePack), sizeof(record.servicePack));
}

TEST(SystemInfo, MemoryStatusSetsTheLengthAndReportsTheMachine) {
    MemoryStatusRecord record{};
    record.length = 12345;
    ASSERT_TRUE(GetMemoryStatus(record));
    EXPECT_EQ(record.length, 64u);
    EXPECT_GT(record.totalPhysical, 0u);
    EXPECT_LE(record.availablePhysical, record.totalPhysical);
    EXPECT_LE(record.memoryLoad, 100u);
    EXPECT_GE(record.totalPageFile, record.totalPhysical);
    EXPECT_GT(record.totalVirtual, 0u);
    EXPECT_GT(record.availableVirtual, 0u);
    EXPECT_LE(record.availableVirtual, record.totalVirtual);
}

} // namespace
