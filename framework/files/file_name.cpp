#include "framework/files/file_name.h"

#include "framework/strings/string_compare.h"

TFileName::TFileName(const char* narrow) : TStringEx<WideChar>(TString<WideChar>(narrow)) {}

TFileName::TFileName(const WideChar* folder, const WideChar* component)
    : TStringEx<WideChar>(folder) {
    AppendComponent(component);
}

void TFileName::AssignNarrow(const char* narrow) {
    Assign(TString<WideChar>(narrow));
    SetValue(0);
}

int32_t TFileName::Compare(const TObject* other, int32_t mode) const {
    if (!other)
        return 1;
    const auto& that = static_cast<const TFileName&>(*other);
    int32_t order = CompareNoCase(*this, that);
    if (mode != 0 || order != 0)
        return order;
    if (Value() == that.Value())
        return 0;
    return Value() > that.Value() ? 1 : -1;
}

bool TFileName::IsEqual(const TObject* other, int32_t mode) const {
    if (!other || (mode != 0 && mode != 1))
        return false;
    const auto& that = static_cast<const TFileName&>(*other);
    if (mode == 0 && Value() != that.Value())
        return false;
    return Length() == that.Length() && CompareNoCase(*this, that) == 0;
}

TObject* TFileName::Clone(uintptr_t) const {
    return new TFileName(*this);
}

uint32_t TFileName::Hash() const {
    return NameHash(*this);
}

// Each unit is folded as the no-case comparison folds it, so that names equal
// in that comparison hash alike, and then written in upper case when the
// fold gives an ASCII letter, as the narrow upper-case mapping of the bytes
// did before: an ASCII name keeps that hash.
uint32_t TFileName::NameHash(const TString<WideChar>& text) {
    uint32_t hash = 0;
    const WideChar* units = text.Text();
    for (int32_t i = 0; i < text.Length(); ++i) {
        auto unit = static_cast<uint16_t>(FoldNoCase(units[i]));
        if (unit >= 'a' && unit <= 'z')
            unit = static_cast<uint16_t>(unit - 'a' + 'A');
        // The bytes in memory order, low byte first, each as a signed 8-bit
        // value.
        for (int byte : {unit & 0xFF, unit >> 8})
            hash = (hash << 2) ^
                   static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
    }
    return hash;
}
