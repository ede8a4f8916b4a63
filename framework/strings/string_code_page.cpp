/*
 * Holds the conversion code page setting and decides whether narrow and wide text convert without
 * the converter.
 */
#include "framework/strings/string_code_page.h"

#include "framework/platform/code_page.h"

uint32_t StringCodePage = 0;

bool IsMultiByteCodePage() {
    static const bool multiByte = platform::AnsiCodePageIsMultiByte();
    return multiByte;
}

bool ConvertsByteByByte() {
    return !IsMultiByteCodePage() && StringCodePage == 0;
}
