/*
 * Keeps the system page size for rounding transfer sizes.
 */
#include "framework/files/page_size.h"

#include "framework/platform/virtual_memory.h"

namespace {

uint32_t gPageBytes = 0;

} // namespace

void ReadSystemPageSize() {
    gPageBytes = platform::QueryMemoryGeometry().pageSize;
}

uint32_t SystemPageSize() {
    return gPageBytes;
}

// With 4096-byte pages, 5000 gives 8192 and 4096 stays. ReadSystemPageSize must have run, since
// the divisor starts as 0.
uint32_t RoundUpToPage(uint32_t count) {
    const uint32_t page = SystemPageSize();
    return (count + page - 1) / page * page;
}
