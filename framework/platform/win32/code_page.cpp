/*
 * Converts text between a code page and UTF-16 through the Win32 converters, whose result, 0 on
 * failure, goes back unchanged.
 */
#include "framework/platform/code_page.h"

#include <windows.h>

namespace platform {

bool AnsiCodePageIsMultiByte() {
    // A single-byte code page reports a MaxCharSize of 1; a failed query also counts as
    // single-byte.
    CPINFO info{};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
}

int32_t MultiByteToWide(uint32_t codePage, const char* source, int32_t count, WideChar* target,
                        int32_t limit) {
    return MultiByteToWideChar(codePage, MB_PRECOMPOSED, source, count, target, limit);
}

int32_t WideToMultiByte(uint32_t codePage, const WideChar* source, int32_t count, char* target,
                        int32_t limit) {
    return WideCharToMultiByte(codePage, 0, source, count, target, limit, nullptr, nullptr);
}

} // namespace platform
