/*
 * Checks three decisions that depend on their arguments alone: whether another process holds the
 * guard, how long to pause before trying again, and what to do with the command line when handing
 * over.
 */
#include "launcher/launch_decision.h"

#include <gtest/gtest.h>

namespace {

// An event that could not be opened but already existed on creation was made by another process in
// between, so it counts as held.
TEST(DecideGuard, HeldWhenAnotherProcessHoldsOrJustMadeTheEvent) {
    struct Case {
        bool opened, created, alreadyExisted;
        GuardOutcome outcome;
    };
    const Case cases[] = {
        {true, false, false, GuardOutcome::Held},
        {false, true, false, GuardOutcome::Proceed},
        {false, true, true, GuardOutcome::Held},
        {false, false, false, GuardOutcome::ProceedUnguarded},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideGuard(c.opened, c.created, c.alreadyExisted), c.outcome)
            << c.opened << c.created << c.alreadyExisted;
}

// The pause is 50, capped by what is left of 60000: at 59951 that is 49. Past the limit an
// unsigned subtraction would wrap, so those inputs must give 0.
TEST(GuardRetryPause, ShortPausesUntilTheLimit) {
    const struct {
        uint32_t waited, pause;
    } cases[] = {
        {0, 50},    {1000, 50}, {59950, 50}, {59951, 49},
        {59999, 1}, {60000, 0}, {60001, 0},  {0xFFFFFFFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuardRetryPause(c.waited), c.pause) << c.waited;
}

// _NR_ counts only as the whole text, blanks included. _MI_ counts as any piece between bars once
// blanks are trimmed, and it wins over _NR_.
TEST(DecideHandOver, MarkersAreExactAndCaseSensitive) {
    struct Case {
        const char* commandLine;
        HandOverAction action;
    };
    const Case cases[] = {
        {nullptr, HandOverAction::ActivateOnly},
        {"", HandOverAction::ActivateOnly},
        {"_NR_", HandOverAction::ActivateOnly},
        {" _NR_", HandOverAction::ActivateAndSend},
        {"x|_NR_", HandOverAction::ActivateAndSend},
        {"file.wav|_MI_", HandOverAction::StartApplication},
        {" _MI_ ", HandOverAction::StartApplication},
        {"_MI_|_NR_", HandOverAction::StartApplication},
        {"_MI_", HandOverAction::StartApplication},
        {"_mi_", HandOverAction::ActivateAndSend},
        {"_MI_x", HandOverAction::ActivateAndSend},
        {"|||", HandOverAction::ActivateAndSend},
        {"a b", HandOverAction::ActivateAndSend},
        {"\"C:\\My Files\\take 1.wav\"", HandOverAction::ActivateAndSend},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideHandOver(c.commandLine), c.action)
            << (c.commandLine ? c.commandLine : "(null)");
}

} // namespace
