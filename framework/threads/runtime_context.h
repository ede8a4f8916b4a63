#pragma once
// TRuntimeContext: the framework's thread and I/O machinery, put together in
// one go: the thread-local slot with the start-up thread's context (which also
// sets the user's locale, numbers in "C"), the LargeBufferPool, the
// process-wide TParallelReader and TParallelWriter, and the quiet-thread
// list. The process-wide context is started by the last start-up object and
// stopped first at exit.
//
// A start-up step that throws undoes the steps already done, in reverse, and
// the exception goes on. Teardown runs every step even when one throws.

#include <cstdint>

class LargeBufferPool;
struct PoolBlock;
class TParallelReader;
class TParallelWriter;

class TRuntimeContext {
public:
    TRuntimeContext() = default;
    virtual ~TRuntimeContext();

    TRuntimeContext(const TRuntimeContext&) = delete;
    TRuntimeContext& operator=(const TRuntimeContext&) = delete;

    // Builds the members; nothing when they are built already.
    void StartUp();
    // Gives the pool's cached buffers back, then destroys the quiet-thread
    // list, the writer, the reader and the pool and detaches the slot.
    void TearDown();

    bool IsRunning() const { return pool_ != nullptr; }
    LargeBufferPool* Pool() const { return pool_; }
    TParallelReader* Reader() const { return reader_; }
    TParallelWriter* Writer() const { return writer_; }

protected:
    // The reader's and the writer's construction, steps of their own so
    // that a derived context can stand in for them.
    virtual TParallelReader* MakeReader();
    virtual TParallelWriter* MakeWriter();

private:
    void Undo(int32_t stepsDone);

    LargeBufferPool* pool_ = nullptr;
    TParallelReader* reader_ = nullptr;
    TParallelWriter* writer_ = nullptr;
};

// The process-wide context.
void StartRuntimeContext();
void StopRuntimeContext();
TRuntimeContext& ProcessRuntimeContext();

// The process-wide context's members. Without a running context they report
// an error to no destination, which throws.
LargeBufferPool& ProcessBufferPool();
TParallelReader& ProcessReader();
TParallelWriter& ProcessWriter();

// Gives a block back to the process-wide pool, or straight to the system
// when there is no pool (any more); the block becomes empty. For
// destructors, which must not throw.
void ReturnToProcessPool(PoolBlock& block) noexcept;
