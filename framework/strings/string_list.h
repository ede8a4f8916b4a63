#pragma once
// Texts cut into lists and lists of strings.
//
// Sequences of strings: each slot of a TSlotSequence holds one string that
// shares its buffer. The sequence does not own its strings; these helpers add
// and drop their references.
//
// Text lists: the splitters empty their target list and append one new
// LString per piece, which the list owns from then on. A separator always
// separates; there is no quoting. A piece that cannot be allocated raises and
// leaves the target holding the pieces before it, a well-formed list.

#include "framework/objects/double_list.h"
#include "framework/objects/slot_sequence.h"
#include "framework/strings/tstring.h"

// Appends one slot holding `text`, sharing its buffer. The sequence grows
// before the reference is taken, so a refused growth leaves both as they were.
template <typename CharT> void AppendString(TSlotSequence& list, const TString<CharT>& text) {
    list.Reserve(list.Count() + 1);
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

// Cuts `text` into pieces, one LString<WideChar> each; with `trim`, blanks
// (space, tab) are trimmed from both ends and pieces left empty are dropped.
// With a non-empty separator set the zero-terminated text is cut into the
// maximal runs of characters not in the set. With an empty set the text is a
// list of zero-terminated items ended by an empty item (two zeros in a row):
// a, b, 0, c, d, 0, 0 gives 'ab' and 'cd'. A null set separates nothing: the
// text up to its zero is one piece, and nothing past that zero is read.
void SplitToList(TDoubleList& target, const WideChar* text, const WideChar* separators, bool trim);

// The same on a text of which only the first `extent` characters may be
// read: the text, or the item list, also ends there.
void SplitToList(TDoubleList& target, const WideChar* text, int32_t extent,
                 const WideChar* separators, bool trim);

// SplitToList with the empty separator set: the items of an item list.
void SplitItemList(TDoubleList& target, const WideChar* items, bool trim);

// Cuts a '/'-separated narrow path into its trimmed, non-empty pieces, one
// LString<char> each; the text is read as multi-byte text.
void SplitPath(TDoubleList& target, const char* text);

// The key up to its first ':' and, when `index` is not 0, "-" and the
// decimal text of the index.
TString<char> MakeIndexedName(const char* key, int32_t index);
