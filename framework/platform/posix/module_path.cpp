#include "framework/platform/module_path.h"

#include "framework/strings/utf8.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// The link target of /proc/self/exe: the program's path as bytes, read into a
// buffer that grows until the whole target fits. Empty when there is none.
std::string ReadOwnExecutableLink() {
    std::string bytes(256, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", &bytes[0], bytes.size());
        if (length < 0)
            return std::string();
        if (static_cast<size_t>(length) < bytes.size()) {
            bytes.resize(static_cast<size_t>(length));
            return bytes;
        }
        bytes.resize(bytes.size() * 2);
    }
}

} // namespace

// Linux file names are bytes; a program path is taken as UTF-8 text. A path
// that is not well-formed UTF-8 has no wide form and counts as unknown.
int32_t QueryModulePath(WideChar* buffer, int32_t capacity) {
    const std::string bytes = ReadOwnExecutableLink();
    TString<WideChar> path;
    if (bytes.empty() ||
        WideFromUtf8(bytes.data(), static_cast<int32_t>(bytes.size()), path) != kUtf8Done)
        return 0;
    if (path.Length() >= capacity)
        return path.Length() + 1;
    std::memcpy(buffer, path.Text(), (path.Length() + 1) * sizeof(WideChar));
    return path.Length();
}

} // namespace platform
