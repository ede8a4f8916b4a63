// The start-up step that routes every allocation of the process to the
// framework heaps, before any other framework global is built, and the
// global operator new and delete (the aligned forms too), which reach the
// heaps directly.

#include "framework/memory/routing.h"
#include "framework/platform/init_order.h"

#include <new>

namespace {

struct AllocationRouting {
    AllocationRouting() { InstallAllocationRouting(); }
};

KV_INIT_STAGE(kv::init::AllocationRouting) AllocationRouting Routing;

void* NewOrNull(size_t size) noexcept {
    try {
        return RoutedNew(size);
    } catch (...) {
        return nullptr;
    }
}

void* AlignedNewOrNull(size_t size, std::align_val_t alignment) noexcept {
    try {
        return RoutedAlignedNew(size, static_cast<size_t>(alignment));
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void* operator new(size_t size) {
    return RoutedNew(size);
}

void* operator new[](size_t size) {
    return RoutedNew(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return NewOrNull(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return NewOrNull(size);
}

void operator delete(void* block) noexcept {
    RoutedFree(block);
}

void operator delete[](void* block) noexcept {
    RoutedFree(block);
}

void operator delete(void* block, size_t) noexcept {
    RoutedFree(block);
}

void operator delete[](void* block, size_t) noexcept {
    RoutedFree(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    RoutedFree(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    RoutedFree(block);
}

// The aligned forms, for types aligned beyond what operator new promises.
// Their blocks go back through the same routed free as every other block.
void* operator new(size_t size, std::align_val_t alignment) {
    return RoutedAlignedNew(size, static_cast<size_t>(alignment));
}

void* operator new[](size_t size, std::align_val_t alignment) {
    return RoutedAlignedNew(size, static_cast<size_t>(alignment));
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AlignedNewOrNull(size, alignment);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AlignedNewOrNull(size, alignment);
}

void operator delete(void* block, std::align_val_t) noexcept {
    RoutedFree(block);
}

void operator delete[](void* block, std::align_val_t) noexcept {
    RoutedFree(block);
}

void operator delete(void* block, size_t, std::align_val_t) noexcept {
    RoutedFree(block);
}

void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    RoutedFree(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    RoutedFree(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    RoutedFree(block);
}
