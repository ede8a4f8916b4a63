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

// What "KvLoader" holds while a launcher starts the application: its process
// id, then the constant 1.
struct LoaderRecord {
    uint32_t processId;
    uint32_t constant;
};

// The launcher whose launch is under way according to a record read from
// "KvLoader": its process id, or 0 when the record names none (not the
// constant 1, no id, or the reader's own id `ownId`).
uint32_t LaunchingProcessOf(const LoaderRecord& record, uint32_t ownId);

// A launcher that finds the guard held waits for as long as the launch it
// waits for is under way: on the guard's event (set once the application is
// up) and on the process of the launcher named in "KvLoader" (whose end
// releases the guard), with no time limit, since an application may take any
// time to come up. A guard held with no launch to watch (no "KvLoader"
// block, or the named launcher has ended or cannot be opened) is held for a
// moment by a launcher that hands over to a running window (at most
// kHandOverTimeoutMs) or that has not yet published its block, or by a
// process that is no launcher at all; the launcher tries again in short
// pauses, and gives up, with exit code 1, once it has seen no launch under
// way for kUnwatchedGuardLimitMs, so that a foreign holder does not keep it
// for good.
constexpr uint32_t kUnwatchedGuardLimitMs = 30000;
constexpr uint32_t kGuardRetryPauseMs = 50;

enum class GuardWaitKind {
    OnLaunch,      // wait on the event and the launcher's process, no time limit
    OnLauncherEnd, // the application is up: wait for its launcher to end
    Pause,         // no launch to watch: pause, then look again
    GiveUp,        // no launch seen for too long: exit code 1
};

struct GuardWait {
    GuardWaitKind kind;
    uint32_t timeoutMs; // unused for OnLaunch and GiveUp
};

// How to wait for a held guard. `launchWatched`: the launcher named in
// "KvLoader" could be opened. `eventSignalled`: the application has set the
// event. `unwatchedMs`: how long no launch has been seen under way (since
// this launcher's start or its last wait on a launch).
GuardWait DecideGuardWait(bool launchWatched, bool eventSignalled, uint32_t unwatchedMs);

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
