// The C library's allocation functions, defined by the program itself, so
// that the dynamic linker binds every caller in the process to them: the
// program, the C and C++ libraries and every other shared object. (The
// aligned allocation functions stay the C library's; their blocks are
// foreign here and are never freed.)

#include "framework/memory/routing.h"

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

} // extern "C"
