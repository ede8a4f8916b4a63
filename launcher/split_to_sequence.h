#pragma once
// Cutting the command line into bar-separated pieces.

#include "framework/objects/slot_sequence.h"
#include "framework/platform/wide_char.h"

// Empties `target` (every held wide string released, storage freed), then
// appends one wide string per non-blank piece of `text` between "|"
// separators, trimmed of spaces and tabs, in text order. `text` may be null.
void SplitToSequence(TSlotSequence& target, const WideChar* text);
