#pragma once
// String resources of the running executable.

#include <cstdint>

namespace platform {

// Copies the executable's own string resource `id` into `buffer` (at most
// `size` - 1 characters and a terminator). Returns the number of characters
// copied; 0 when there is no such resource. The POSIX backend has none.
int32_t LoadOwnStringResource(uint32_t id, char* buffer, int32_t size);

} // namespace platform
