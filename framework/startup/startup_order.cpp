// The framework's start-up objects, in the order they are built before the
// program's entry point runs. Each registers its teardown as it is built (a
// static object's destructor is an exit hook), so at normal exit the
// teardowns run in the reverse order: the runtime context first, the first
// three heaps last. Each stage carries its number (init_order.h), which
// orders the stages whatever file defines them and puts them before the
// unmarked static objects of every other file; each is traced by a mark
// after its objects.
//
// Two things stand outside the list. The pattern cache is made by the first
// compilation and registers its release then, so it is released before
// everything here. And the heaps keep their memory when they are destroyed
// and serve without their locks, so frees and allocations that come late in
// the exit still work.

#include "framework/startup/startup_order.h"

#include "framework/diagnostics/trace_channel.h"
#include "framework/files/page_size.h"
#include "framework/memory/block_dispatch.h"
#include "framework/patterns/pattern_cache.h"
#include "framework/platform/init_order.h"
#include "framework/strings/tstring.h"
#include "framework/threads/error_post.h"
#include "framework/threads/exception.h"
#include "framework/threads/global_file_notifier.h"
#include "framework/threads/out_of_memory.h"
#include "framework/threads/runtime_context.h"

kv::startup::TraceHook kv::startup::Trace = nullptr;

namespace {

// A step made of functions: `Start` as it is built, `Stop` at its teardown.
template <void (*Start)(), void (*Stop)()> struct StartupStep {
    StartupStep() { Start(); }
    ~StartupStep() { Stop(); }
};

void NothingToUndo() {}

// Follows the objects of its stage that this file defines: traced when they
// have been built, and as their teardown begins.
template <int Stage> struct StageMark {
    StageMark() {
        if (kv::startup::Trace)
            kv::startup::Trace(Stage, true);
    }
    ~StageMark() {
        if (kv::startup::Trace)
            kv::startup::Trace(Stage, false);
    }
};

// The trace channel through its pair of entries, each only when present.
void OpenTraceChannelEntry() {
    if (TraceChannelEntryPair.open)
        TraceChannelEntryPair.open();
}

void CloseTraceChannelEntry() {
    if (TraceChannelEntryPair.close)
        TraceChannelEntryPair.close();
}

} // namespace

#define KV_STARTUP(stage) KV_INIT_STAGE(kv::init::stage)
#define KV_STAGE_MARK(stage) KV_STARTUP(stage) StageMark<kv::init::stage> g##stage##Mark;

// 1. Allocation routing: the run time's allocation entry points reach the
// heaps. Only the programs that route have it (memory/routing_entry), built
// at this stage; a heap serves before its own constructor has run.
KV_STAGE_MARK(AllocationRouting)

// 2. The general heap that serves nothing, DefaultHeap, StringHeap. The
// heaps of this stage and of stages 7 and 10 are defined with the memory
// subsystem (memory/heap_instances.cpp), whose programs built from the heaps
// alone need them.
KV_STAGE_MARK(Heaps)

// 3. The shared empty narrow string, then the wide one. Kept to the end of
// the process, for strings released late in the exit.
KV_STARTUP(EmptyStrings) StartupStep<MakeSharedEmptyStrings, NothingToUndo> gEmptyStrings;
KV_STAGE_MARK(EmptyStrings)

// 4. The trace channel, attached when a viewer is running.
KV_STARTUP(TraceChannel) StartupStep<OpenTraceChannelEntry, CloseTraceChannelEntry> gTraceChannel;
KV_STAGE_MARK(TraceChannel)

// 5. The byte primitives' level, from the processor.
KV_STARTUP(DispatchLevel) StartupStep<ChooseDispatchLevel, NothingToUndo> gDispatchLevel;
KV_STAGE_MARK(DispatchLevel)

// 6. The process-wide file notifier.
KV_STARTUP(FileNotifier) TGlobalFileNotifier GlobalFileNotifier;
KV_STAGE_MARK(FileNotifier)

// 7. The one-size heap (memory/heap_instances.cpp).
KV_STAGE_MARK(OneSizeHeap)

// 8. The lock of the pattern cache and of every compilation.
KV_STARTUP(PatternCacheLock) TMultithreadedObject PatternCacheLock;
KV_STAGE_MARK(PatternCacheLock)

// 9. The system page size of file access.
KV_STARTUP(PageSize) StartupStep<ReadSystemPageSize, NothingToUndo> gPageSize;
KV_STAGE_MARK(PageSize)

// 10. Two more general heaps that serve nothing (memory/heap_instances.cpp).
KV_STAGE_MARK(SpareHeaps)

// 11. The out-of-memory new handler (no unexpected-exception handler exists
// to install: see out_of_memory.h).
KV_STARTUP(OutOfMemoryHandlers)
StartupStep<InstallOutOfMemoryHandler, NothingToUndo> gOutOfMemoryHandler;
KV_STAGE_MARK(OutOfMemoryHandlers)

// 12. The start-up thread's identifier, the default AException and its
// empty text. The default is kept to the end of the process, for records
// made late in the exit.
KV_STARTUP(DefaultException) StartupStep<RecordStartupThread, NothingToUndo> gStartupThread;
KV_STARTUP(DefaultException)
StartupStep<AException::MakeDefault, NothingToUndo> gDefaultException;
KV_STAGE_MARK(DefaultException)

// 13. The runtime context: the thread-local slot with the start-up thread's
// context, the buffer pool, the reader, the writer, the quiet-thread list.
KV_STARTUP(RuntimeContext) StartupStep<StartRuntimeContext, StopRuntimeContext> gRuntimeContext;
KV_STAGE_MARK(RuntimeContext)
