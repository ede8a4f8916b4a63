#pragma once
// The comparison rules of the list and file name types: negative, zero or
// positive. Texts are compared character by character as unsigned values,
// narrow texts as multi-byte text of the process's code page (a double-byte
// character is one unit); a text that is the beginning of another sorts first.

#include "framework/strings/tstring.h"

int32_t CompareOrdinal(const TString<char>& first, const TString<char>& second);
int32_t CompareOrdinal(const TString<WideChar>& first, const TString<WideChar>& second);

// The same after lower-case folding under the current locale. (The case-
// insensitive search folds to upper case instead.)
int32_t CompareNoCase(const TString<char>& first, const TString<char>& second);
int32_t CompareNoCase(const TString<WideChar>& first, const TString<WideChar>& second);

// A wide unit as the no-case comparison sees it: two texts compare equal
// exactly when their units fold alike.
WideChar FoldNoCase(WideChar unit);
