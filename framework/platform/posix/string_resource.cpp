#include "framework/platform/string_resource.h"

// POSIX executables carry no string resources.

namespace platform {

int32_t LoadOwnStringResource(uint32_t, char* buffer, int32_t size) {
    if (size > 0)
        buffer[0] = 0;
    return 0;
}

} // namespace platform
