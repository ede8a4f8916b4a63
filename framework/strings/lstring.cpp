/*
 * Ordering and cloning of strings kept as list elements; other kinds of object fall back to the
 * base class order.
 */
#include "framework/strings/lstring.h"

#include "framework/strings/string_compare.h"

template <typename CharT>
int32_t LString<CharT>::Compare(const TObject* other, int32_t mode) const {
    if (!other)
        return 1;
    const auto* item = dynamic_cast<const LString*>(other);
    if (!item)
        return TObject::Compare(other, mode);
    const TString<CharT>& text = *item;
    return mode != 0 ? CompareNoCase(*this, text) : CompareOrdinal(*this, text);
}

template <typename CharT> TObject* LString<CharT>::Clone(uintptr_t) const {
    return new LString(*this);
}

// The header declares these two instantiations extern, so their code has to be produced here.
template class LString<char>;
template class LString<WideChar>;
