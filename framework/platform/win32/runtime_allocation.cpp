#include "framework/platform/runtime_allocation.h"

#include <windows.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>

// The run time's entry points are redirected where they live, in the run
// time's module, so that every caller in the process reaches the
// replacements: the program, the static libraries in it, and other modules.
// Each entry point's first five bytes become a relative jump. The aligned
// entry points and _expand are redirected too: the run time's own versions
// reach its heap without passing through malloc, realloc and free.

namespace platform {
namespace {

constexpr char kRuntimeModule[] = "msvcrt.dll";
constexpr uint32_t kJumpSize = 5;

struct Redirection {
    const char* name;
    const void* replacement;
    uint8_t* entry;
};

// Makes the pages that hold the entry's first bytes writable and executable.
// The previous protection is not put back: the jump is there to stay.
bool MakeWritable(uint8_t* entry) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uintptr_t pageMask = ~static_cast<uintptr_t>(info.dwPageSize - 1);
    const uintptr_t first = reinterpret_cast<uintptr_t>(entry) & pageMask;
    const uintptr_t last = (reinterpret_cast<uintptr_t>(entry) + kJumpSize - 1) & pageMask;
    DWORD previous;
    return VirtualProtect(reinterpret_cast<void*>(first), last - first + info.dwPageSize,
                          PAGE_EXECUTE_READWRITE, &previous) != 0;
}

void WriteJump(uint8_t* entry, const void* target) {
    const int32_t displacement = static_cast<int32_t>(
        reinterpret_cast<uintptr_t>(target) - (reinterpret_cast<uintptr_t>(entry) + kJumpSize));
    entry[0] = 0xE9;
    std::memcpy(entry + 1, &displacement, sizeof displacement);
    FlushInstructionCache(GetCurrentProcess(), entry, kJumpSize);
}

} // namespace

bool RedirectRuntimeAllocation(const AllocationEntryPoints& replacements) {
    HMODULE runtime = GetModuleHandleA(kRuntimeModule);
    if (!runtime)
        return false;
    Redirection redirections[] = {
        {"malloc", reinterpret_cast<const void*>(replacements.allocate), nullptr},
        {"calloc", reinterpret_cast<const void*>(replacements.allocateZeroed), nullptr},
        {"free", reinterpret_cast<const void*>(replacements.release), nullptr},
        {"realloc", reinterpret_cast<const void*>(replacements.resize), nullptr},
        {"_msize", reinterpret_cast<const void*>(replacements.sizeOf), nullptr},
        {"_aligned_malloc", reinterpret_cast<const void*>(replacements.alignedAllocate), nullptr},
        {"_aligned_offset_malloc",
         reinterpret_cast<const void*>(replacements.alignedOffsetAllocate), nullptr},
        {"_aligned_realloc", reinterpret_cast<const void*>(replacements.alignedResize), nullptr},
        {"_aligned_offset_realloc", reinterpret_cast<const void*>(replacements.alignedOffsetResize),
         nullptr},
        {"_aligned_free", reinterpret_cast<const void*>(replacements.alignedRelease), nullptr},
        {"_expand", reinterpret_cast<const void*>(replacements.resizeInPlace), nullptr},
    };
    // All entry points or none: a run time with some of them redirected would
    // free blocks it never handed out.
    for (Redirection& redirection : redirections) {
        redirection.entry = reinterpret_cast<uint8_t*>(GetProcAddress(runtime, redirection.name));
        if (!redirection.entry || !MakeWritable(redirection.entry))
            return false;
    }
    for (const Redirection& redirection : redirections)
        WriteJump(redirection.entry, redirection.replacement);
    return true;
}

// The run time's _msize is the size of the block in the run time's heap; it
// is asked of that heap directly, as the entry point itself now jumps away.
size_t RuntimeBlockSize(void* block) {
    return HeapSize(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, block);
}

} // namespace platform
