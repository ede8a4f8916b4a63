#pragma once
// TParallelWriter: writes queued TFileWriteBuffers on its own thread, in
// order of arrival. The queue holds up to a limit of 2 to 4 buffers that
// follows the machine's physical memory; a producer waits while it is full.
// Each file counts its queued buffers and has its idle event signalled while
// none is queued. A failed write marks its file failed for good: the file's
// other queued buffers are dropped, later ones refused.
//
// Stopping the thread lets it write everything still queued first, so data a
// producer handed over reaches the disk when the writer ends normally; a
// writer whose thread never ran writes its queue when it is destroyed.

#include "framework/objects/double_list.h"
#include "framework/threads/kernel_objects.h"
#include "framework/threads/multithreaded_object.h"
#include "framework/threads/thread.h"

#include <cstdint>

class TFileWriteBuffer;

class TParallelWriter : public TThread, public TMultithreadedObject {
public:
    TParallelWriter();
    // Stops and joins a running thread, which writes what is queued first;
    // without a thread the queue is written on the destroying one.
    ~TParallelWriter() override;

    uint32_t Run() override;

    // Queues a filled buffer, waiting for room first. False when the
    // buffer's file has failed; the buffer is then deleted.
    bool QueueBuffer(TFileWriteBuffer* buffer);

    int32_t Limit() const { return limit_; }

    // The queue limit for `totalPhysical` bytes of physical memory: one
    // buffer per 256 MiB, at least 2 and at most 4.
    static int32_t QueueLimitFor(uint64_t totalPhysical);

private:
    // Writes queued buffers until the queue is empty.
    void Drain();
    TFileWriteBuffer* TakeFirst();
    void Written(TFileWriteBuffer* buffer);
    void Failed(TFileWriteBuffer* buffer);

    TDoubleList queue_{true};
    TKernelEvent workEvent_{};
    TKernelEvent spaceEvent_{};
    int32_t limit_;
    uint8_t stop_ = 0;
};
