#pragma once
// The launcher's decisions, kept apart from the platform calls that act on them.

#include <cstdint>

// What the launch guard allows once the event has been looked for and made.
enum class GuardOutcome {
    Held,             // another process holds the guard: wait for it
    Proceed,          // this launcher now holds the guard
    ProceedUnguarded, // no event could be made: go on without a guard
};

// `opened`: the event could be opened (another process holds it).
// `created`: the event could be created. `alreadyExisted`: the creation
// opened an event that appeared after the open was tried.
GuardOutcome DecideGuard(bool opened, bool created, bool alreadyExisted);

// A launcher that finds the guard held tries again in short pauses, so that
// every launcher of a burst (several files opened together) gets its turn,
// and gives up, with exit code 1, once the wait has lasted as long as an
// application start may take.
constexpr uint32_t kGuardWaitLimitMs = 60000;
constexpr uint32_t kGuardRetryPauseMs = 50;

// The pause before the next try after `waitedMs` of waiting; 0 when the
// wait is over.
uint32_t GuardRetryPause(uint32_t waitedMs);

// The longest wait for a running main window to handle the hand-over
// record. A responsive application may open the file before it answers;
// past this, or at once when the window is already hung (no message read
// for 5 s), the launcher gives up so that it does not hold the guard for
// good.
constexpr uint32_t kHandOverTimeoutMs = 20000;

// What happens to a running main window.
enum class HandOverAction {
    StartApplication, // a piece is "_MI_": start a further instance, leave the window alone
    ActivateOnly,     // bring the window to the front and send nothing
    ActivateAndSend,  // bring the window to the front, then send the command line
};

// Decides for a command line (null counts as empty) when a main window exists.
HandOverAction DecideHandOver(const char* commandLine);
