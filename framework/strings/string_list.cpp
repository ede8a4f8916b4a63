#include "framework/strings/string_list.h"

#include "framework/strings/lstring.h"
#include "framework/strings/multibyte_text.h"
#include "framework/strings/number_text.h"

#include <cstring>

namespace {

template <typename CharT> constexpr CharT kBlanks[] = {' ', '\t', 0};
constexpr WideChar kNoSeparators[] = {0};

// Characters before the first zero, or before `extent`.
int32_t BoundedLength(const WideChar* text, int32_t extent) {
    int32_t length = 0;
    while (length < extent && text[length] != 0)
        ++length;
    return length;
}

// Characters of a list of zero-terminated items ended by an empty item, up
// to the last item's terminator; the list also ends at `extent`, where the
// text ends, and nothing at or past it is read.
int32_t ItemListLength(const WideChar* text, int32_t extent) {
    int32_t end = 0;
    for (;;) {
        int32_t item = BoundedLength(text + end, extent - end);
        if (item == 0)
            return end == 0 ? 0 : end - 1;
        if (item == extent - end)
            return extent;
        end += item + 1;
    }
}

template <typename CharT>
void AppendPiece(TDoubleList& target, const CharT* start, int32_t length, bool trim) {
    if (length == 0)
        return;
    // Trimming works on this copy, so the source text is left unchanged.
    TString<CharT> piece(start, length);
    if (trim)
        piece.Trim(kBlanks<CharT>, kTrimStart | kTrimEnd);
    // Checked again because trimming can empty a piece that had only blanks.
    if (!piece.IsEmpty())
        target.InsertLast(new LString<CharT>(piece));
}

bool IsSeparator(WideChar ch, const WideChar* separators) {
    for (; *separators != 0; ++separators)
        if (*separators == ch)
            return true;
    return false;
}

// Cuts the first `length` characters at every zero and every separator.
void SplitCounted(TDoubleList& target, const WideChar* text, int32_t length,
                  const WideChar* separators, bool trim) {
    int32_t start = 0;
    while (start < length) {
        int32_t end = start;
        // Zeros cut even with an empty separator set, which is how SplitItemList separates its
        // items.
        while (end < length && text[end] != 0 && !IsSeparator(text[end], separators))
            ++end;
        AppendPiece(target, text + start, end - start, trim);
        // Steps over the separator. After the last piece `start` becomes length + 1, which ends
        // the loop.
        start = end + 1;
    }
}

// An empty set reads an item list, any other set (or none) one text.
void SplitWithin(TDoubleList& target, const WideChar* text, int32_t extent,
                 const WideChar* separators, bool trim) {
    target.DeleteAll();
    if (!text || extent <= 0)
        return;
    if (separators && *separators == 0)
        SplitCounted(target, text, ItemListLength(text, extent), kNoSeparators, trim);
    else
        SplitCounted(target, text, BoundedLength(text, extent),
                     separators ? separators : kNoSeparators, trim);
}

} // namespace

void SplitToList(TDoubleList& target, const WideChar* text, const WideChar* separators, bool trim) {
    SplitWithin(target, text, kStringEnd, separators, trim);
}

void SplitToList(TDoubleList& target, const WideChar* text, int32_t extent,
                 const WideChar* separators, bool trim) {
    SplitWithin(target, text, extent, separators, trim);
}

void SplitItemList(TDoubleList& target, const WideChar* items, bool trim) {
    SplitWithin(target, items, kStringEnd, kNoSeparators, trim);
}

void SplitPath(TDoubleList& target, const char* text) {
    target.DeleteAll();
    if (!text)
        return;
    int32_t length = TextLength(text);
    const LeadByteSet& leads = LeadByteSet::OfProcess();
    int32_t start = 0;
    while (start < length) {
        // Find counts from `start`, so the result is added back to it. `start` is on a character
        // boundary, as it follows a '/' found as a whole character.
        int32_t slash = MultiByteText(leads, text + start, length - start).Find('/');
        int32_t end = slash < 0 ? length : start + slash;
        AppendPiece(target, text + start, end - start, true);
        start = end + 1;
    }
}

// Key "ab:c" with index 3 gives "ab-3", and with index 0 just "ab". A null key counts as empty.
TString<char> MakeIndexedName(const char* key, int32_t index) {
    if (!key)
        key = "";
    int32_t length = TextLength(key);
    int32_t colon = MultiByteText(LeadByteSet::OfProcess(), key, length).Find(':');
    TString<char> name(key, colon < 0 ? length : colon);
    if (index != 0) {
        char digits[kInt32TextSize];
        name.InsertChar(kStringEnd, '-');
        // FormatInt32 fills `digits` and returns the count while the arguments are evaluated, so
        // the text is ready before InsertChars reads it.
        name.InsertChars(kStringEnd, digits, FormatInt32(index, digits));
    }
    return name;
}
