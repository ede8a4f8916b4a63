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

TEST(LaunchingProcessOf, OnlyARecordWithTheConstantNamesAnotherLauncher) {
    const struct {
        LoaderRecord record;
        uint32_t launcher;
    } cases[] = {
        {{1234, 1}, 1234}, {{1234, 0}, 0}, {{1234, 2}, 0}, {{0, 1}, 0}, {{77, 1}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LaunchingProcessOf(c.record, 77), c.launcher)
            << c.record.processId << " " << c.record.constant;
}

TEST(DecideGuardWait, ALaunchUnderWayIsWaitedForWithoutLimit) {
    const uint32_t limit = kUnwatchedGuardLimitMs;
    const struct {
        bool watched, signalled;
        uint32_t unwatched;
        GuardWaitKind kind;
        uint32_t timeout;
    } cases[] = {
        // A launch under way: no bound, however long it has been.
        {true, false, 0, GuardWaitKind::OnLaunch, 0},
        {true, false, limit, GuardWaitKind::OnLaunch, 0},
        {true, false, 0xFFFFFFFF, GuardWaitKind::OnLaunch, 0},
        // The application is up: its launcher's end, within what is left.
        {true, true, 0, GuardWaitKind::OnLauncherEnd, limit},
        {true, true, limit - 1, GuardWaitKind::OnLauncherEnd, 1},
        {true, true, limit, GuardWaitKind::GiveUp, 0},
        // Nothing to watch: short pauses up to the bound.
        {false, false, 0, GuardWaitKind::Pause, kGuardRetryPauseMs},
        {false, true, 1000, GuardWaitKind::Pause, kGuardRetryPauseMs},
        {false, false, limit - kGuardRetryPauseMs, GuardWaitKind::Pause, kGuardRetryPauseMs},
        {false, false, limit - 1, GuardWaitKind::Pause, 1},
        {false, false, limit, GuardWaitKind::GiveUp, 0},
        {false, false, 0xFFFFFFFF, GuardWaitKind::GiveUp, 0},
    };
    for (const auto& c : cases) {
        const GuardWait wait = DecideGuardWait(c.watched, c.signalled, c.unwatched);
        EXPECT_EQ(wait.kind, c.kind) << c.watched << c.signalled << " " << c.unwatched;
        if (c.kind == GuardWaitKind::OnLauncherEnd || c.kind == GuardWaitKind::Pause) {
            EXPECT_EQ(wait.timeoutMs, c.timeout) << c.watched << c.signalled << " " << c.unwatched;
        }
    }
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
