#pragma once
// The path of the running program's own file, as wide (UTF-16) text.

#include "framework/platform/wide_char.h"

#include <cstdint>

namespace platform {

// Writes the path with its terminator into `buffer` of `capacity` (> 0)
// characters. Returns its length when it fits; when it does not, a number of
// at least `capacity`, and the caller asks again with a larger buffer; 0 when
// the system cannot tell the path.
int32_t QueryModulePath(WideChar* buffer, int32_t capacity);

} // namespace platform
