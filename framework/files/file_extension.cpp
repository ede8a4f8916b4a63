#include "framework/files/file_name.h"

#include "framework/objects/double_list.h"
#include "framework/strings/lstring.h"
#include "framework/strings/string_list.h"

namespace {

constexpr WideChar kExtensionMark[] = {'.', 0};
constexpr WideChar kListSeparator[] = {'|', 0};
constexpr WideChar kAnyExtension = '*';

// Index of the dot that starts the text's extension, or -1: the last dot,
// unless it begins the text or lies before the last separator.
int32_t ExtensionDot(const TString<WideChar>& text) {
    int32_t separator = text.FindLastOf(kPathSeparators);
    int32_t dot = text.FindLastDot();
    return dot > 0 && separator < dot ? dot : -1;
}

bool TakesAnyExtension(const WideChar* list) {
    if (!list)
        return true;
    for (; *list != 0; ++list)
        if (*list == kAnyExtension)
            return true;
    return false;
}

// Whether an item of the list begins, ignoring case, with the extension.
// Items are not trimmed; an empty extension begins every item.
bool ListNamesExtension(const WideChar* list, const TString<WideChar>& extension) {
    TDoubleList items(true);
    SplitToList(items, list, kListSeparator, false);
    for (TListElement* item = items.Head(); item; item = item->Next())
        if (static_cast<LString<WideChar>*>(item)->Find(extension.Text(), false) == 0)
            return true;
    return false;
}

} // namespace

void TFileName::RemoveExtension(TString<WideChar>& text, const WideChar* list) {
    int32_t dot = ExtensionDot(text);
    if (dot < 0)
        return;
    if (TakesAnyExtension(list) || ListNamesExtension(list, text.Tail(dot + 1)))
        text.Truncate(dot);
}

void TFileName::SetExtension(TString<WideChar>& text, const WideChar* list,
                             const WideChar* extension) {
    if (text.IsEmpty())
        return;
    if (!extension) {
        RemoveExtension(text, list);
        return;
    }
    // A copy first: the extension may lie in the text's own buffer.
    const TString<WideChar> added(extension);
    if (!list) {
        text.Trim(kExtensionMark, kTrimEnd);
    } else {
        // The new extension joins the list, so that it is replaced, not doubled.
        TString<WideChar> effective(list);
        if (!added.IsEmpty()) {
            effective.InsertText(kStringEnd, kListSeparator);
            effective.InsertChars(kStringEnd, added.Text(), added.Length());
        }
        RemoveExtension(text, effective.Text());
    }
    if (added.IsEmpty())
        return;
    text.EnsureEndsWith(kExtensionMark);
    text.InsertChars(kStringEnd, added.Text(), added.Length());
}
