// The C library's allocation functions, defined by the program itself, so
// that the dynamic linker binds every caller in the process to them: the
// program, the C and C++ libraries and every other shared object. The
// aligned allocation functions are among them, so that every block a routed
// free sees is the heaps' own or was handed out before the routing.

#include "framework/memory/routing.h"

#include <cerrno>
#include <cstdint>

namespace {

// The page size for valloc and pvalloc: that of the C library's own
// versions, which the platform fixes at 4 KiB on this processor.
constexpr size_t kPage = 4096;

// memalign takes any alignment: one that is not a power of two is rounded up
// to the next, and none is below the heaps' own.
size_t PowerOfTwoAtLeast(size_t alignment) {
    size_t power = 8;
    while (power < alignment && power != 0)
        power <<= 1;
    return power;
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept {
    return RoutedMalloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    return RoutedCalloc(count, size);
}

void free(void* block) noexcept {
    RoutedFree(block);
}

void* realloc(void* block, size_t size) noexcept {
    return RoutedRealloc(block, size);
}

size_t malloc_usable_size(void* block) noexcept {
    return RoutedSize(block);
}

int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || !IsPowerOfTwo(alignment))
        return EINVAL;
    void* block = RoutedAlignedMalloc(alignment, size);
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    if (!IsPowerOfTwo(alignment)) {
        errno = EINVAL;
        return nullptr;
    }
    void* block = RoutedAlignedMalloc(alignment, size);
    if (!block)
        errno = ENOMEM;
    return block;
}

void* memalign(size_t alignment, size_t size) noexcept {
    const size_t power = PowerOfTwoAtLeast(alignment);
    void* block = power ? RoutedAlignedMalloc(power, size) : nullptr;
    if (!block)
        errno = ENOMEM;
    return block;
}

void* valloc(size_t size) noexcept {
    return memalign(kPage, size);
}

// The size rounded up to whole pages; 0 gives one page.
void* pvalloc(size_t size) noexcept {
    if (size > SIZE_MAX - kPage) {
        errno = ENOMEM;
        return nullptr;
    }
    return memalign(kPage, size == 0 ? kPage : (size + kPage - 1) & ~(kPage - 1));
}

} // extern "C"
