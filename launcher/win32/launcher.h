#pragma once
// The launcher's entry steps on Windows.

#include <windows.h>

#include <string>

// The argument text of the launch as the process received it: the narrow
// form is handed over to a running main window, the wide one goes to a
// started application.
struct LaunchText {
    const char* narrow;
    const wchar_t* wide;
};

// The shared block in which the launcher that starts the application
// publishes its process id.
constexpr char kLoaderBlockName[] = "KvLoader";

// Takes the launch guard "KvLoaderEvent", waiting while another launch holds
// it. True with `event` this launcher's handle (null when no event could be
// made); false when the launcher gives up.
bool AcquireLaunchGuard(HANDLE& event);

// The narrow text handed over to a running main window: the narrow argument
// text, with each argument whose characters the ANSI code page does not hold
// and that names an existing file or folder put in its short form.
std::string HandOverText(const LaunchText& text);

// Cases "hand over to a running main window" and "start the application".
// `event` is the launch guard, or null when none could be made.
int HandOverOrStart(HANDLE event, const LaunchText& text, int showCommand);

// Brings a window to the front, restoring it when minimised.
void ActivateWindow(HWND window);

// Starts the application and waits for its signal: 0 when it was started,
// 1 otherwise.
int StartApplication(HANDLE event, const LaunchText& text, int showCommand);
