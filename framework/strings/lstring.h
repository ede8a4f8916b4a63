#pragma once
// LString: a string that is also a list element, so that texts can be kept in
// TDoubleLists. Compare with a nonzero mode ignores case; mode 0 compares
// exactly. Clones are blocks of StringHeap sharing the text.

#include "framework/objects/list_element.h"
#include "framework/strings/tstring.h"

template <typename CharT> class LString : public TListElement, public TString<CharT> {
public:
    explicit LString(const TString<CharT>& text) : TString<CharT>(text) {}
    LString(const LString& other) : TListElement(other), TString<CharT>(other) {}
    LString& operator=(const LString& other) {
        TString<CharT>::Assign(other);
        return *this;
    }
    ~LString() override = default;

    // A null `other` sorts before every text; an object that is not an
    // LString of the same character type has no order with it (-1).
    int32_t Compare(const TObject* other, int32_t mode) const override;
    TObject* Clone(uintptr_t reserved) const override;
};

extern template class LString<char>;
extern template class LString<WideChar>;
