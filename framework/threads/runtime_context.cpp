#include "framework/threads/runtime_context.h"

#include "framework/files/parallel_reader.h"
#include "framework/files/parallel_writer.h"
#include "framework/memory/large_buffer_pool.h"
#include "framework/platform/committed_pages.h"
#include "framework/platform/init_order.h"
#include "framework/threads/error_post.h"
#include "framework/threads/quiet_threads.h"
#include "framework/threads/thread_context.h"

#include <new>

namespace {

enum Step : int32_t { kNothing, kSlot, kPool, kReader, kWriter, kQuietThreads };

// A teardown step that throws does not keep the later ones from running.
template <typename Action> void RunStep(Action action) {
    try {
        action();
    } catch (...) {
    }
}

template <typename T> void DeleteMember(T*& member) {
    T* object = member;
    member = nullptr;
    delete object;
}

template <typename T> T& Running(T* member) {
    if (!member)
        PostError(MakeDefaultTarget(false), "The runtime context is not running");
    return *member;
}

} // namespace

TRuntimeContext::~TRuntimeContext() {
    TearDown();
}

TParallelReader* TRuntimeContext::MakeReader() {
    return new TParallelReader;
}

TParallelWriter* TRuntimeContext::MakeWriter() {
    return new TParallelWriter;
}

void TRuntimeContext::StartUp() {
    if (IsRunning())
        return;
    int32_t done = kNothing;
    try {
        AttachProcess();
        done = kSlot;
        LargeBufferPool* pool = new LargeBufferPool;
        done = kPool;
        pool_ = pool;
        reader_ = MakeReader();
        done = kReader;
        writer_ = MakeWriter();
        done = kWriter;
        CreateQuietThreadList();
        done = kQuietThreads;
    } catch (...) {
        Undo(done);
        throw;
    }
}

void TRuntimeContext::Undo(int32_t stepsDone) {
    if (stepsDone >= kQuietThreads)
        RunStep(DestroyQuietThreadList);
    if (stepsDone >= kWriter)
        RunStep([this] { DeleteMember(writer_); });
    if (stepsDone >= kReader)
        RunStep([this] { DeleteMember(reader_); });
    if (stepsDone >= kPool)
        RunStep([this] { DeleteMember(pool_); });
    if (stepsDone >= kSlot)
        RunStep(DetachProcess);
}

// The cached buffers go back first, while the reader and the writer, which
// may still return blocks on their way out, exist.
void TRuntimeContext::TearDown() {
    if (!IsRunning())
        return;
    RunStep([this] { pool_->ReleaseCached(); });
    Undo(kQuietThreads);
}

namespace {

// Made at its first use, so that a start-up object of any translation unit
// may start it, in storage that is never destroyed: after its teardown at
// exit it stays a stopped context, so that a block given back later goes
// straight to the system and a block asked for is refused.
TRuntimeContext& TheProcessContext() {
    alignas(TRuntimeContext) static unsigned char storage[sizeof(TRuntimeContext)];
    static TRuntimeContext* const context = new (storage) TRuntimeContext;
    return *context;
}

} // namespace

void StartRuntimeContext() {
    TheProcessContext().StartUp();
}

void StopRuntimeContext() {
    TheProcessContext().TearDown();
}

TRuntimeContext& ProcessRuntimeContext() {
    return TheProcessContext();
}

LargeBufferPool& ProcessBufferPool() {
    return Running(TheProcessContext().Pool());
}

TParallelReader& ProcessReader() {
    return Running(TheProcessContext().Reader());
}

TParallelWriter& ProcessWriter() {
    return Running(TheProcessContext().Writer());
}

void ReturnToProcessPool(PoolBlock& block) noexcept {
    if (LargeBufferPool* pool = TheProcessContext().Pool()) {
        pool->ReturnBlock(block);
        return;
    }
    if (block.data)
        platform::ReleaseCommittedPages(block.data, block.size);
    block = {};
}
