/*
 * Cuts text at bars in one forward scan and stores the trimmed pieces. For 'a| b || |c' the target
 * receives 'a', 'b' and 'c'.
 */
#include "launcher/split_to_sequence.h"

#include "framework/strings/string_list.h"

namespace {

constexpr WideChar kSeparator = KV_WIDE('|');
const WideChar kBlanks[] = KV_WIDE(" \t");

} // namespace

void SplitToSequence(TSlotSequence& target, const WideChar* text) {
    // Runs before the null test, so a null text also leaves the target empty rather than holding
    // old pieces.
    ReleaseStrings<WideChar>(target);
    if (!text)
        return;
    int32_t length = TextLength(text);

    int32_t cursor = 0;
    while (cursor < length) {
        while (cursor < length && text[cursor] == kSeparator)
            ++cursor;
        int32_t end = cursor;
        while (end < length && text[end] != kSeparator)
            ++end;
        if (end > cursor) {
            TString<WideChar> piece(text + cursor, end - cursor);
            piece.Trim(kBlanks, kTrimStart | kTrimEnd);
            // A piece of blanks alone has a length before trimming, so it is dropped here.
            if (!piece.IsEmpty())
                AppendString(target, piece);
        }
        if (end >= length)
            return;
        cursor = end + 1;
    }
}
