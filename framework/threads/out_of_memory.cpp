#include "framework/threads/out_of_memory.h"

#include "framework/platform/new_mode.h"
#include "framework/platform/thread_local.h"
#include "framework/threads/error_post.h"

#include <exception>
#include <new>

namespace {

// The report needs memory itself. When that runs out too, the heaps call the
// handler again on the same thread; that inner call gives up with
// std::bad_alloc, which needs no memory, instead of recursing without end.
uint32_t gReportingSlot = platform::kNoThreadSlot;

class ReportingScope {
public:
    ReportingScope() { platform::SetThreadSlot(gReportingSlot, this); }
    ~ReportingScope() { platform::SetThreadSlot(gReportingSlot, nullptr); }
    static bool Active() {
        return gReportingSlot != platform::kNoThreadSlot &&
               platform::GetThreadSlot(gReportingSlot) != nullptr;
    }
};

struct OutOfMemorySetUp {
    OutOfMemorySetUp() {
        gReportingSlot = platform::AllocateThreadSlot();
        platform::LetMallocCallNewHandler();
        std::set_new_handler(OutOfMemoryHandler);
    }
};

} // namespace

void InstallOutOfMemoryHandler() {
    OutOfMemorySetUp();
    // An exhausted heap asks the run time whether an exception propagates;
    // the first answer on a thread may need memory of its own (thread-local
    // state of the run time), which must not be asked for when there is none.
    // The start-up thread asks now.
    volatile int propagating = std::uncaught_exceptions();
    (void)propagating;
}

void OutOfMemoryHandler() {
    if (ReportingScope::Active())
        throw std::bad_alloc();
    ReportingScope reporting;
    PostError(MakeDefaultTarget(false), "Out of memory");
    throw std::bad_alloc(); // not reached: a report with no destination throws
}
