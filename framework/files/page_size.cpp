#include "framework/files/page_size.h"

#include "framework/platform/init_order.h"
#include "framework/platform/virtual_memory.h"

namespace {

struct PageSizeValue {
    uint32_t bytes = platform::QueryMemoryGeometry().pageSize;
};

KV_INIT_STAGE(kv::init::PageSize) PageSizeValue gPageSize;

} // namespace

uint32_t SystemPageSize() {
    return gPageSize.bytes;
}

uint32_t RoundUpToPage(uint32_t count) {
    const uint32_t page = SystemPageSize();
    return (count + page - 1) / page * page;
}
