#include "framework/platform/multibyte.h"

#include <wctype.h>

namespace platform {

bool IsMultiByteLeadByte(uint8_t) {
    return false;
}

// A byte is the code point of its own value; its lower-case form stays a
// byte only when the locale maps it inside the first 256 code points.
uint32_t MultiByteCharToLower(uint32_t character) {
    if (character > 0xFF)
        return character;
    wint_t lower = towlower(static_cast<wint_t>(character));
    return lower <= 0xFF ? static_cast<uint32_t>(lower) : character;
}

} // namespace platform
