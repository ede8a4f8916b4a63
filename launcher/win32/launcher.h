#pragma once
// The launcher's entry steps on Windows.

#include <windows.h>

// The argument text of the launch as the process received it: the narrow
// form is handed over to a running main window, the wide one goes to a
// started application.
struct LaunchText {
    const char* narrow;
    const wchar_t* wide;
};

// Cases "hand over to a running main window" and "start the application".
// `event` is the launch guard, or null when none could be made.
int HandOverOrStart(HANDLE event, const LaunchText& text, int showCommand);

// Brings a window to the front, restoring it when minimised.
void ActivateWindow(HWND window);

// Starts the application and waits for its signal: 0 when it was started,
// 1 otherwise.
int StartApplication(HANDLE event, const LaunchText& text, int showCommand);
