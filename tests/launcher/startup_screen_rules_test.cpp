/*
 * Checks the rules behind the startup screen with plain values, so no window is needed: whether
 * the setting and the display allow it, where it goes, how it answers hit tests and which messages
 * dismiss it. Two rules drive its message pump together: StageAfterWait turns the result of a wait
 * into a stage, and NextPumpAction turns a stage and the dismissed flag into the next step.
 */
#include "launcher/startup_screen_rules.h"

#include "test_text.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupScreenKeyPath, IsThePerUserGeneralKeyOfTheProduct) {
    EXPECT_EQ(Show(StartupScreenKeyPath()), "Software\\Halvard Sonics\\KorvanePro6\\General");
}

// The screen is wanted unless a successful read yields a DWORD of 0; a zero of another type or a
// failed read leaves it on.
TEST(StartupScreenSetting, OnlyADwordZeroSwitchesTheScreenOff) {
    constexpr uint32_t kString = 1, kBinary = 3, kQword = 11;
    const struct {
        bool succeeded;
        uint32_t type, value;
        bool wanted;
    } cases[] = {
        {true, kRegistryDword, 0, false},
        {true, kRegistryDword, 1, true},
        {true, kRegistryDword, 0xFFFFFFFF, true},
        {true, kString, 0, true},
        {true, kBinary, 0, true},
        {true, kQword, 0, true},
        {false, kRegistryDword, 0, true}, // no value, or no key
    };
    for (const auto& c : cases) {
        const StartupScreenSetting setting =
            InterpretStartupScreenValue(c.succeeded, c.type, c.value);
        EXPECT_EQ(IsStartupScreenWanted(setting), c.wanted) << c.succeeded << " " << c.type;
        // A wanted screen can come from a stored value or from the default, and this flag tells
        // the two apart.
        EXPECT_EQ(setting.read, c.succeeded && c.type == kRegistryDword);
    }
}

// Read as unsigned, -1 is 0xFFFFFFFF and so above 256; a signed comparison would refuse it.
TEST(DisplayCanShowStartupScreen, NeedsMoreThan256ColoursUnsigned) {
    const struct {
        int32_t colours;
        bool shown;
    } cases[] = {{0, false},      {2, false},         {256, false}, {257, true},
                 {65536, true},   {0x7FFFFFFF, true}, {-1, true}, // read as unsigned
                 {16777216, true}};
    for (const auto& c : cases)
        EXPECT_EQ(DisplayCanShowStartupScreen(c.colours), c.shown) << c.colours;
}

// The frame is the outer size less the client size, and the window is the bitmap plus that frame,
// centred. In the first row 100 - 94 = 6, so 400 by 300 becomes 406 by 306, at (1280 - 406) / 2 =
// 437 and (1024 - 306) / 2 = 359. Negative leftovers need a division: (100 - 103) / 2 is -1, where
// an arithmetic shift would give -2.
TEST(StartupScreenPlacement, ClientAreaIsTheBitmapCentredOnTheScreen) {
    const struct {
        ScreenRect outer, client;
        int32_t bitmapWidth, bitmapHeight, screenWidth, screenHeight;
        WindowPlacement placement;
    } cases[] = {
        // A 100 by 100 window with a 3-pixel frame on each side.
        {{0, 0, 100, 100}, {0, 0, 94, 94}, 400, 300, 1280, 1024, {437, 359, 406, 306}},
        {{0, 0, 100, 100}, {0, 0, 100, 100}, 400, 300, 1280, 1024, {440, 362, 400, 300}},
        // The outer rectangle's position does not matter, only its size.
        {{50, 60, 150, 160}, {0, 0, 96, 90}, 10, 10, 100, 100, {43, 40, 14, 20}},
        // Odd leftovers round toward zero.
        {{0, 0, 100, 100}, {0, 0, 100, 100}, 99, 99, 100, 100, {0, 0, 99, 99}},
        // Larger than the screen: a negative position, rounded toward zero.
        {{0, 0, 100, 100}, {0, 0, 100, 100}, 301, 301, 100, 100, {-100, -100, 301, 301}},
        {{0, 0, 100, 100}, {0, 0, 100, 100}, 103, 103, 100, 100, {-1, -1, 103, 103}},
    };
    for (const auto& c : cases) {
        const WindowPlacement p = StartupScreenPlacement(
            c.outer, c.client, c.bitmapWidth, c.bitmapHeight, c.screenWidth, c.screenHeight);
        EXPECT_EQ(p.x, c.placement.x) << c.bitmapWidth;
        EXPECT_EQ(p.y, c.placement.y) << c.bitmapWidth;
        EXPECT_EQ(p.width, c.placement.width) << c.bitmapWidth;
        EXPECT_EQ(p.height, c.placement.height) << c.bitmapWidth;
    }
}

// Codes 10 to 17 all become 2, while their neighbours 9 and 18 and the negative codes pass through
// unchanged.
TEST(StartupScreenHitTest, SizingBorderAnswersAsCaption) {
    const struct {
        int32_t in, out;
    } cases[] = {
        {1, 1},  {2, 2},  {9, 9},  {10, 2},  {11, 2},  {12, 2}, {13, 2},  {14, 2},
        {15, 2}, {16, 2}, {17, 2}, {18, 18}, {20, 20}, {0, 0},  {-1, -1}, {-2, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartupScreenHitTest(c.in), c.out) << c.in;
}

TEST(IsStartupScreenDismissal, TimerAndTheThreeButtonPresses) {
    const struct {
        uint32_t message;
        bool dismisses;
    } cases[] = {
        {0x0113, true},  {0x0201, true},  {0x0204, true},  {0x0207, true},
        {0x0202, false}, {0x0205, false}, {0x0208, false}, {0x0203, false}, // ups, double click
        {0x000F, false}, {0x0084, false}, {0x0200, false}, {0x0100, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStartupScreenDismissal(c.message), c.dismisses) << std::hex << c.message;
}

// The flag is checked before waiting because a message just dispatched may have set it, and a wait
// would then keep the screen up until something else happened. A signalled handle or a failed wait
// closes it whatever the flag says.
TEST(NextPumpAction, FlagIsLookedAtAfterDispatchingAndAfterEachWait) {
    using S = PumpStage;
    using A = PumpAction;
    const struct {
        PumpStage stage;
        bool dismissed;
        PumpAction action;
    } cases[] = {
        {S::Started, false, A::Dispatch},      {S::Started, true, A::Close},
        {S::Dispatched, false, A::Wait},       {S::Dispatched, true, A::Close},
        {S::InputArrived, false, A::Dispatch}, {S::InputArrived, true, A::Close},
        {S::HandleSignalled, false, A::Close}, {S::HandleSignalled, true, A::Close},
        {S::WaitFailed, false, A::Close},      {S::WaitFailed, true, A::Close},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextPumpAction(c.stage, c.dismissed), c.action)
            << static_cast<int>(c.stage) << " " << c.dismissed;
}

// What a result means depends on the number of handles: 1 is the second of two handles, but input
// when there is only one. From 0x80 up the handles are counted again, yet 0x82 with two handles is
// a failure and not input.
TEST(StageAfterWait, HandlesThenInputThenFailure) {
    const struct {
        uint32_t result, handles;
        PumpStage stage;
    } cases[] = {
        {0, 2, PumpStage::HandleSignalled},     {1, 2, PumpStage::HandleSignalled},
        {2, 2, PumpStage::InputArrived},        {1, 1, PumpStage::InputArrived},
        {0x80, 2, PumpStage::HandleSignalled},  {0x81, 2, PumpStage::HandleSignalled},
        {0x82, 2, PumpStage::WaitFailed},       {0x102, 2, PumpStage::WaitFailed}, // time-out
        {0xFFFFFFFF, 2, PumpStage::WaitFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StageAfterWait(c.result, c.handles), c.stage) << std::hex << c.result;
}

} // namespace
