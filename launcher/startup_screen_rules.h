#pragma once
// The startup screen's decisions, apart from the window calls that act on
// them: whether it is wanted, where its window goes, how its border answers
// hit tests, and how its pump moves on.

#include "framework/strings/tstring.h"

#include <cstdint>

// Registry value type of a 32-bit number.
constexpr uint32_t kRegistryDword = 4;

// Resource id of the startup picture in the common resource library.
constexpr int32_t kStartupBitmapId = 261;

// Period of the dismissal timer.
constexpr uint32_t kStartupScreenLifetimeMs = 30000;

// The per-user key that holds the setting, built from its pieces:
// "Software\Halvard Sonics\KorvanePro6\General".
TString<char> StartupScreenKeyPath();

// What the registry gave for the value "StartupScreen".
struct StartupScreenSetting {
    bool read;      // a 32-bit number was read
    uint32_t value; // the number read, 0 when none
};

// A value counts as read only when the query succeeded and it is a 32-bit
// number; anything else counts as no value.
StartupScreenSetting InterpretStartupScreenValue(bool querySucceeded, uint32_t type,
                                                 uint32_t value);

// Only a 32-bit value 0 switches the screen off.
bool IsStartupScreenWanted(StartupScreenSetting setting);

// The picture is shown only on displays of more than 256 colours.
bool DisplayCanShowStartupScreen(int32_t colourCount);

struct ScreenRect {
    int32_t left, top, right, bottom;
};

struct WindowPlacement {
    int32_t x, y, width, height;
};

// Outer size that makes the client area exactly the bitmap, centred on a
// screen of the given size (a bitmap larger than the screen gives a negative
// position, used as it is).
WindowPlacement StartupScreenPlacement(const ScreenRect& outer, const ScreenRect& client,
                                       int32_t bitmapWidth, int32_t bitmapHeight,
                                       int32_t screenWidth, int32_t screenHeight);

// The sizing border answers as caption, so that dragging it moves the window
// instead of resizing it; other codes pass unchanged.
int32_t StartupScreenHitTest(int32_t defaultCode);

// Timer ticks and presses of any of the three mouse buttons dismiss the screen.
bool IsStartupScreenDismissal(uint32_t message);

// Where the pump stands and what it does next.
enum class PumpStage {
    Started,         // the pump was entered
    Dispatched,      // every queued message was dispatched
    HandleSignalled, // a waited handle was signalled
    InputArrived,    // new input woke the wait
    WaitFailed,      // the wait itself failed
};

enum class PumpAction {
    Dispatch, // dispatch every queued message
    Wait,     // wait for a handle or new input
    Close,    // tear the screen down and return
};

// The flag is looked at after dispatching as well as after each wait, so a
// tick or click handled while dispatching closes the screen at once.
PumpAction NextPumpAction(PumpStage stage, bool dismissed);

// The stage a wait result of a wait on `handleCount` handles with input
// leads to: a handle index (or an abandoned one), the input index, or a
// failure.
PumpStage StageAfterWait(uint32_t waitResult, uint32_t handleCount);
