#pragma once
// The startup screen: the picture shown, framed and always on top, while the
// application starts. At most one per process.

#include "launcher/startup_screen_rules.h"

#include <windows.h>

// Reads the value "StartupScreen" under the per-user key `keyPath`, creating
// the key (empty) when it does not exist.
StartupScreenSetting ReadStartupScreenSetting(const char* keyPath);

// Shows the screen unless the setting, the display, the resource library or
// its picture rule it out.
void ShowStartupScreen();

// Keeps the screen alive until it is dismissed or one of the handles is
// signalled, then tears it down. Returns at once when no screen is active.
void WaitWithStartupScreen(const HANDLE* handles, DWORD count);

// Tears the screen down: timer, window, class, bitmap, library. Does nothing
// when none is active.
void CloseStartupScreen();

LRESULT CALLBACK StartupScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
