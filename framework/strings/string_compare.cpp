#include "framework/strings/string_compare.h"

#include "framework/strings/multibyte_text.h"

#include <cwctype>

namespace {

int32_t CompareNarrow(const TString<char>& first, const TString<char>& second, bool foldCase) {
    const LeadByteSet& leads = LeadByteSet::OfProcess();
    return CompareMultiByte(MultiByteText(leads, first.Text(), first.Length()),
                            MultiByteText(leads, second.Text(), second.Length()), foldCase);
}

template <typename Fold>
int32_t CompareWide(const TString<WideChar>& first, const TString<WideChar>& second, Fold fold) {
    const WideChar* a = first.Text();
    const WideChar* b = second.Text();
    // Only the common length is compared by unit; lengths decide when it matches, so zeros inside
    // a string count as ordinary units.
    int32_t shorter = first.Length() < second.Length() ? first.Length() : second.Length();
    for (int32_t i = 0; i < shorter; ++i) {
        uint32_t x = fold(a[i]);
        uint32_t y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (first.Length() == second.Length())
        return 0;
    return first.Length() < second.Length() ? -1 : 1;
}

} // namespace

int32_t CompareOrdinal(const TString<char>& first, const TString<char>& second) {
    return CompareNarrow(first, second, false);
}

int32_t CompareOrdinal(const TString<WideChar>& first, const TString<WideChar>& second) {
    // Going through uint16_t keeps units from 0x8000 up positive, whatever the signedness of
    // WideChar.
    return CompareWide(first, second, [](WideChar unit) { return uint32_t{uint16_t(unit)}; });
}

int32_t CompareNoCase(const TString<char>& first, const TString<char>& second) {
    return CompareNarrow(first, second, true);
}

int32_t CompareNoCase(const TString<WideChar>& first, const TString<WideChar>& second) {
    return CompareWide(first, second,
                       [](WideChar unit) { return uint32_t{uint16_t(FoldNoCase(unit))}; });
}

WideChar FoldNoCase(WideChar unit) {
    return static_cast<WideChar>(std::towlower(static_cast<std::wint_t>(unit)));
}
