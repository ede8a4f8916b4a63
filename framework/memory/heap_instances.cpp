// The heaps in static storage, built in the start-up order: the three general
// heaps right after the allocation routing, the one-size heap after the file
// notifier, the two spare general heaps after the system page size. Each
// keeps its memory when destroyed at exit and stays usable without its lock,
// so frees that come late during exit still work.

#include "framework/memory/heap.h"
#include "framework/memory/one_size_heap.h"
#include "framework/memory/thread_cache.h"
#include "framework/platform/init_order.h"

KV_INIT_STAGE(kv::init::Heaps) NH_Heap UnusedGeneralHeap;
KV_INIT_STAGE(kv::init::Heaps) NH_Heap DefaultHeap;
KV_INIT_STAGE(kv::init::Heaps) NH_Heap StringHeap;
KV_INIT_STAGE(kv::init::Heaps) NH_Heap DefaultHeapArenas[kDefaultHeapArenas];

namespace {

// The thread caches in front of DefaultHeap and StringHeap start with the
// heaps built; allocations before take the heaps' locked path.
struct ThreadCaching {
    ThreadCaching() { StartThreadCaching(); }
};

KV_INIT_STAGE(kv::init::Heaps) ThreadCaching Caching;

} // namespace

KV_INIT_STAGE(kv::init::OneSizeHeap) NH_HeapOneSize OneSizeHeap;

KV_INIT_STAGE(kv::init::SpareHeaps) NH_Heap SpareGeneralHeap;
KV_INIT_STAGE(kv::init::SpareHeaps) NH_Heap SecondSpareGeneralHeap;
