#include "launcher/launch_decision.h"

#include "framework/strings/string_list.h"
#include "launcher/split_to_sequence.h"

#include <cstring>

GuardOutcome DecideGuard(bool opened, bool created, bool alreadyExisted) {
    if (opened)
        return GuardOutcome::Held;
    if (!created)
        return GuardOutcome::ProceedUnguarded;
    // Two launchers started together can both miss the open; the later
    // creation then finds the event made by the other and must wait as well.
    return alreadyExisted ? GuardOutcome::Held : GuardOutcome::Proceed;
}

uint32_t LaunchingProcessOf(const LoaderRecord& record, uint32_t ownId) {
    if (record.constant != 1 || record.processId == ownId)
        return 0;
    return record.processId;
}

GuardWait DecideGuardWait(bool launchWatched, bool eventSignalled, uint32_t unwatchedMs) {
    if (launchWatched && !eventSignalled)
        return {GuardWaitKind::OnLaunch, 0};
    if (unwatchedMs >= kUnwatchedGuardLimitMs)
        return {GuardWaitKind::GiveUp, 0};
    const uint32_t left = kUnwatchedGuardLimitMs - unwatchedMs;
    // A launcher whose application is up ends at once; the wait is bounded
    // all the same, as the id may have come to name another process.
    if (launchWatched)
        return {GuardWaitKind::OnLauncherEnd, left};
    return {GuardWaitKind::Pause, left < kGuardRetryPauseMs ? left : kGuardRetryPauseMs};
}

namespace {

// The marker must be a whole piece after trimming: 'a.txt| _MI_ ' matches, 'x_MI_' does not.
bool HasSecondInstanceMarker(const TString<char>& commandLine) {
    static const WideChar kMarker[] = KV_WIDE("_MI_");
    TString<WideChar> wide(commandLine.Text(), commandLine.Length());
    TSlotSequence pieces(20, 20);
    SplitToSequence(pieces, wide.Text());
    bool found = false;
    for (int32_t i = 0; i < pieces.Count() && !found; ++i) {
        TString<WideChar> piece = StringAt<WideChar>(pieces, i);
        found =
            piece.Length() == 4 && std::memcmp(piece.Text(), kMarker, 4 * sizeof(WideChar)) == 0;
    }
    // The pieces were appended as strings held by the sequence, so they are released before it
    // goes away.
    ReleaseStrings<WideChar>(pieces);
    return found;
}

} // namespace

HandOverAction DecideHandOver(const char* commandLine) {
    TString<char> text(commandLine ? commandLine : "");
    if (text.IsEmpty())
        return HandOverAction::ActivateOnly;
    if (HasSecondInstanceMarker(text))
        return HandOverAction::StartApplication;
    // Compares the whole text, unlike the marker test: '_NR_|a.txt' is still sent to the window.
    if (std::strcmp(text.Text(), "_NR_") == 0)
        return HandOverAction::ActivateOnly;
    return HandOverAction::ActivateAndSend;
}
