#include "framework/platform/module_path.h"

#include "framework/strings/utf8.h"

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
    const char* const end = bytes.data() + bytes.size();
    const char* source = bytes.data();
    int32_t length = 0;
    WideChar* unused = nullptr;
    if (bytes.empty() || DecodeUtf8(unused, source, end, nullptr, &length) != kUtf8Done)
        return 0;
    if (length >= capacity)
        return length + 1;
    source = bytes.data();
    WideChar* target = buffer;
    DecodeUtf8(target, source, end, buffer + length, nullptr);
    buffer[length] = 0;
    return length;
}

} // namespace platform
