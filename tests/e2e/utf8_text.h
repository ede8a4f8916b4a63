#pragma once
// UTF-8 of a wide text, for logs and comparisons of the end-to-end programs.

#include <windows.h>

#include <string>

inline std::string Utf8(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string converted(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &converted[0],
                        size, nullptr, nullptr);
    return converted;
}
