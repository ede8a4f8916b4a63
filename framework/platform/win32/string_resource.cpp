/*
 * Reads a string from the executable's own resources, turning failure into an empty text.
 */
#include "framework/platform/string_resource.h"

#include <windows.h>

namespace platform {

int32_t LoadOwnStringResource(uint32_t id, char* buffer, int32_t size) {
    if (size <= 0)
        return 0;
    // Leaves a terminated, empty buffer when the resource is missing.
    buffer[0] = 0;
    int copied = LoadStringA(GetModuleHandleA(nullptr), id, buffer, size);
    return copied > 0 ? copied : 0;
}

} // namespace platform
