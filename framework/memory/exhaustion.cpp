#include "framework/memory/heap_base.h"
#include "framework/memory/thread_cache.h"
#include "framework/platform/thread_local.h"

#include <exception>
#include <new>

namespace {

// The thread slot that marks a thread while its new handler runs; allocated
// at the first exhaustion of any thread and never freed.
uint32_t HandlerSlot = platform::kNoThreadSlot;

uint32_t HandlerSlotIndex() {
    return platform::SharedThreadSlot(&HandlerSlot);
}

bool HandlerRunsOnThisThread() {
    const uint32_t slot = HandlerSlotIndex();
    return slot != platform::kNoThreadSlot && platform::GetThreadSlot(slot) != nullptr;
}

// Marks the calling thread for the handler's run, also when it raises.
class HandlerRunning {
public:
    HandlerRunning() { platform::SetThreadSlot(HandlerSlotIndex(), this); }
    ~HandlerRunning() { platform::SetThreadSlot(HandlerSlotIndex(), nullptr); }
    HandlerRunning(const HandlerRunning&) = delete;
    HandlerRunning& operator=(const HandlerRunning&) = delete;
};

} // namespace

// When the platform refuses address space, the process new handler (the
// handler operator new would call) gets the chance to make memory available,
// and the heap tries again once it has returned.
//
// The handler runs holding no lock at all. It may allocate itself (the
// framework's handler builds its exception, whose text lives in StringHeap),
// and other threads hold a heap's lock while they wait for GlobalHeapLock to
// mark a new reservation: a handler called under GlobalHeapLock would wait for
// them while they wait for it. An exception it raises reaches the
// allocation's caller with no lock held.
//
// Before the handler is asked, the blocks that sit in thread caches go back
// to their heaps: the calling thread's own at once, every other thread's at
// its next batch from or to a heap or when it ends. Without a handler to ask,
// the heap tries once more when the calling thread's cache held any.
bool NH_AHeap::OutOfMemory() {
    const bool locked = locking_ != 0;
    if (locked)
        lock_.Release();
    RequestCacheFlush();
    const bool cacheReturned = ReturnThreadCache();
    std::new_handler handler = HandlerMayRun() ? std::get_new_handler() : nullptr;
    if (!handler) {
        if (cacheReturned && locked)
            lock_.Acquire();
        return cacheReturned;
    }
    {
        HandlerRunning running;
        handler();
    }
    if (locked)
        lock_.Acquire();
    return true;
}

// While an exception is propagating on this thread the handler is not asked:
// the exception machinery itself allocates while it holds its own locks (the
// unwinder sorts its frame tables with malloc), and a second exception raised
// in there would never get out. Such an allocation gives up and the run time
// copes with the null. Nor is it asked again while it runs on this thread:
// raising its exception takes memory, and an exhausted heap asking the
// handler again there would never end.
bool NH_AHeap::HandlerMayRun() const {
    return !(flags_ & HeapNoNewHandler) && !HandlerRunsOnThisThread() &&
           std::uncaught_exceptions() == 0;
}
