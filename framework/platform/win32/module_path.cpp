#include "framework/platform/module_path.h"

#include <windows.h>

namespace platform {

int32_t QueryModulePath(WideChar* buffer, int32_t capacity) {
    // A path that does not fit is cut to the buffer and the whole buffer's
    // size comes back (older systems leave it without a terminator).
    DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(capacity));
    if (length == 0)
        return 0;
    return length < static_cast<DWORD>(capacity) ? static_cast<int32_t>(length) : capacity;
}

} // namespace platform
