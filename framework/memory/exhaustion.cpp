#include "framework/memory/heap_base.h"

#include <exception>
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
        // While an exception is propagating on this thread the handler is not
        // asked: the exception machinery itself allocates while it holds its
        // own locks (the unwinder sorts its frame tables with malloc), and a
        // second exception raised in there would never get out. Such an
        // allocation gives up and the run time copes with the null.
        if (!(flags_ & HeapNoNewHandler) && std::uncaught_exceptions() == 0) {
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
