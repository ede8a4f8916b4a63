#include "framework/platform/runtime_allocation.h"

#include <dlfcn.h>

// Here the routing is done by the program's link: the programs that use it
// define the C library's allocation functions themselves, so every caller in
// the process binds to them. The C library's own functions stay reachable as
// the next definition after the program's.

namespace platform {

bool RedirectRuntimeAllocation(const AllocationEntryPoints&) {
    return true;
}

size_t RuntimeBlockSize(void* block) {
    using SizeQuery = size_t (*)(void*);
    static const SizeQuery query =
        reinterpret_cast<SizeQuery>(dlsym(RTLD_NEXT, "malloc_usable_size"));
    return query ? query(block) : 0;
}

} // namespace platform
