#pragma once
// Readable forms of framework texts for test expectations and failure output.

#include "framework/strings/tstring.h"

#include <cstdio>
#include <string>

// Wide text as printable ASCII, other units as \uXXXX.
inline std::string Show(const WideChar* text, int32_t length) {
    std::string shown;
    for (int32_t i = 0; i < length; ++i) {
        auto unit = static_cast<uint16_t>(text[i]);
        if (unit >= 0x20 && unit < 0x7F) {
            shown += static_cast<char>(unit);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unit);
            shown += escaped;
        }
    }
    return shown;
}

inline std::string Show(const TString<WideChar>& text) {
    return Show(text.Text(), text.Length());
}

inline std::string Show(const TString<char>& text) {
    return std::string(text.Text(), static_cast<size_t>(text.Length()));
}
