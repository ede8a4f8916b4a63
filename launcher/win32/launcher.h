#pragma once
// The launcher's entry steps on Windows.

#include <windows.h>

// Cases "hand over to a running main window" and "start the application".
// `event` is the launch guard, or null when none could be made.
int HandOverOrStart(HANDLE event, const char* commandLine, int showCommand);

// Brings a window to the front, restoring it when minimised.
void ActivateWindow(HWND window);

// Starts the application and waits for its signal: 0 when it was started,
// 1 otherwise.
int StartApplication(HANDLE event, const char* commandLine, int showCommand);
