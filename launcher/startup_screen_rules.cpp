/*
 * Holds the startup screen's rules as functions of their arguments, so they need no window or
 * registry. The setting passes through InterpretStartupScreenValue to IsStartupScreenWanted. The
 * pump alternates between the last two functions: StageAfterWait classifies a wait result, and
 * NextPumpAction turns the stage and the dismissed flag into the next step.
 */
#include "launcher/startup_screen_rules.h"

#include <initializer_list>

namespace {

constexpr char kCompanyName[] = "Halvard Sonics";
constexpr char kProductKey[] = "KorvanePro6";
constexpr char kSectionKey[] = "General";

constexpr int32_t kHitLeft = 10;        // first sizing-border code
constexpr int32_t kHitBottomRight = 17; // last sizing-border code
constexpr int32_t kHitCaption = 2;

constexpr uint32_t kTimerMessage = 0x0113;
constexpr uint32_t kLeftButtonDown = 0x0201;
constexpr uint32_t kRightButtonDown = 0x0204;
constexpr uint32_t kMiddleButtonDown = 0x0207;

constexpr uint32_t kWaitAbandoned = 0x80;

} // namespace

TString<char> StartupScreenKeyPath() {
    TString<char> path("Software");
    for (const char* piece : {kCompanyName, kProductKey, kSectionKey}) {
        path.InsertChar(kStringEnd, '\\');
        path.InsertText(kStringEnd, piece);
    }
    return path;
}

StartupScreenSetting InterpretStartupScreenValue(bool querySucceeded, uint32_t type,
                                                 uint32_t value) {
    // Type and value mean nothing after a failed query, so both are replaced by fixed results.
    if (!querySucceeded || type != kRegistryDword)
        return {false, 0};
    return {true, value};
}

bool IsStartupScreenWanted(StartupScreenSetting setting) {
    // A missing or unusable value leaves the screen on: {false, 0} gives true, {true, 0} gives
    // false.
    return !setting.read || setting.value != 0;
}

bool DisplayCanShowStartupScreen(int32_t colourCount) {
    // 256 colours fail and 65536 pass. The count must not be negative, because the cast would turn
    // it into a large number.
    return static_cast<uint32_t>(colourCount) > 256u;
}

WindowPlacement StartupScreenPlacement(const ScreenRect& outer, const ScreenRect& client,
                                       int32_t bitmapWidth, int32_t bitmapHeight,
                                       int32_t screenWidth, int32_t screenHeight) {
    // The frame is whatever the outer size has beyond the client size, so it holds for any initial
    // window size. Outer 100 and client 94 give a frame of 6 each way; a 400 by 300 bitmap then
    // needs 406 by 306, placed at 757, 387 on a 1920 by 1080 screen.
    const int32_t frameWidth = (outer.right - outer.left) - (client.right - client.left);
    const int32_t frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
    WindowPlacement placement{};
    placement.width = bitmapWidth + frameWidth;
    placement.height = bitmapHeight + frameHeight;
    placement.x = (screenWidth - placement.width) / 2;
    placement.y = (screenHeight - placement.height) / 2;
    return placement;
}

int32_t StartupScreenHitTest(int32_t defaultCode) {
    return defaultCode >= kHitLeft && defaultCode <= kHitBottomRight ? kHitCaption : defaultCode;
}

bool IsStartupScreenDismissal(uint32_t message) {
    return message == kTimerMessage || message == kLeftButtonDown || message == kRightButtonDown ||
           message == kMiddleButtonDown;
}

// An undisturbed pump goes Started, Dispatch, Dispatched, Wait, InputArrived, Dispatch and so on.
// A signalled handle or a failed wait closes whatever the flag says, so a failing wait cannot
// spin.
PumpAction NextPumpAction(PumpStage stage, bool dismissed) {
    switch (stage) {
    case PumpStage::HandleSignalled:
    case PumpStage::WaitFailed:
        return PumpAction::Close;
    case PumpStage::Dispatched:
        return dismissed ? PumpAction::Close : PumpAction::Wait;
    case PumpStage::Started:
    case PumpStage::InputArrived:
        break;
    }
    return dismissed ? PumpAction::Close : PumpAction::Dispatch;
}

PumpStage StageAfterWait(uint32_t waitResult, uint32_t handleCount) {
    // With two handles, 0 and 1 are handles, 2 is input, 0x80 and 0x81 are abandoned handles, and
    // anything else is a failure.
    if (waitResult < handleCount)
        return PumpStage::HandleSignalled;
    if (waitResult == handleCount)
        return PumpStage::InputArrived;
    if (waitResult >= kWaitAbandoned && waitResult < kWaitAbandoned + handleCount)
        return PumpStage::HandleSignalled;
    return PumpStage::WaitFailed;
}
