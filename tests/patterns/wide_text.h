#pragma once
// Wide texts for the pattern tests: built from narrow text, shown readably.

#include "framework/platform/wide_char.h"

#include "test_text.h"

#include <string>

using WideText = std::basic_string<WideChar>;

// Each narrow byte as one wide unit.
inline WideText Widen(const std::string& narrow) {
    WideText wide;
    for (char c : narrow)
        wide += static_cast<WideChar>(static_cast<unsigned char>(c));
    return wide;
}

inline WideText Repeat(const WideText& piece, int count) {
    WideText text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

inline std::string ShowText(const WideChar* text) {
    return Show(text, static_cast<int32_t>(std::char_traits<WideChar>::length(text)));
}

inline std::string ShowText(const WideText& text) {
    return Show(text.c_str(), static_cast<int32_t>(text.size()));
}
