#pragma once
// The launcher's decisions, kept apart from the platform calls that act on them.

// What the launch guard allows once the event has been looked for and made.
enum class GuardOutcome {
    Quit,             // another launcher holds the guard: exit code 1
    Proceed,          // this launcher now holds the guard
    ProceedUnguarded, // no event could be made: go on without a guard
};

// `opened`: the event could be opened (another process holds it).
// `created`: the event could be created. `alreadyExisted`: the creation
// opened an event that appeared after the open was tried.
GuardOutcome DecideGuard(bool opened, bool created, bool alreadyExisted);

// What happens to a running main window.
enum class HandOverAction {
    StartApplication, // a piece is "_MI_": start a further instance, leave the window alone
    ActivateOnly,     // bring the window to the front and send nothing
    ActivateAndSend,  // bring the window to the front, then send the command line
};

// Decides for a command line (null counts as empty) when a main window exists.
HandOverAction DecideHandOver(const char* commandLine);
