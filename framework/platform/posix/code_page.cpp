#include "framework/platform/code_page.h"

// The POSIX backend knows one ANSI code page, a single-byte one whose bytes
// are the first 256 code points. Callers map such text byte by byte and never
// need a converter; a request for any other code page fails as the Windows
// converter does for a code page it does not have.

namespace platform {

bool AnsiCodePageIsMultiByte() {
    return false;
}

int32_t MultiByteToWide(uint32_t, const char*, int32_t, WideChar*, int32_t) {
    return 0;
}

int32_t WideToMultiByte(uint32_t, const WideChar*, int32_t, char*, int32_t) {
    return 0;
}

} // namespace platform
