#include "framework/memory/heap_base.h"

#include <new>

// When the platform refuses address space, the process new handler (the
// handler operator new would call) gets the chance to make memory available,
// and the heap tries again. The handler runs holding GlobalHeapLock only; an
// exception it raises reaches the allocation's caller with neither lock held.
bool NH_AHeap::OutOfMemory() {
    const bool locked = locking_ != 0;
    if (locked)
        lock_.Release();
    bool retry = false;
    {
        NH_LockGuard guard(GlobalHeapLock);
        if (!(flags_ & HeapNoNewHandler)) {
            if (std::new_handler handler = std::get_new_handler()) {
                handler();
                retry = true;
            }
        }
    }
    if (retry && locked)
        lock_.Acquire();
    return retry;
}
