/*
 * Answers lead-byte and lower-case questions from the C run time's current multibyte code page.
 */
#include "framework/platform/multibyte.h"

#include <mbctype.h>
#include <mbstring.h>

namespace platform {

bool IsMultiByteLeadByte(uint8_t byte) {
    return _ismbblead(byte) != 0;
}

uint32_t MultiByteCharToLower(uint32_t character) {
    return _mbctolower(character);
}

} // namespace platform
