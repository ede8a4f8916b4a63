#pragma once
// Sequences of strings: each slot of a TSlotSequence holds one string that
// shares its buffer. The sequence does not own its strings; these helpers add
// and drop their references.

#include "framework/objects/slot_sequence.h"
#include "framework/strings/tstring.h"

// Appends one slot holding `text`, sharing its buffer.
template <typename CharT> void AppendString(TSlotSequence& list, const TString<CharT>& text) {
    list.Append(text.ShareAsSlot());
}

// The string held in slot `index`, sharing its buffer.
template <typename CharT> TString<CharT> StringAt(const TSlotSequence& list, int32_t index) {
    return TString<CharT>::FromSlot(list.At(index));
}

// Releases every held string and the storage: the sequence ends empty.
template <typename CharT> void ReleaseStrings(TSlotSequence& list) {
    for (int32_t i = 0; i < list.Count(); ++i)
        TString<CharT>::ReleaseSlot(list.At(i));
    list.Clear(true);
}
