/*
 * Passes filled buffers from producers to one writing thread through a bounded queue. QueueBuffer
 * waits for room, inserts and wakes the thread; Drain takes buffers off, writes them outside the
 * writer's lock and deletes them. That lock guards the queue together with the events and each
 * file's pending count, so they change in step. The space event holds producers back, and a file's
 * idle event tells when its writes are done.
 */
#include "framework/files/parallel_writer.h"

#include "framework/files/file_access.h"
#include "framework/files/file_write_buffer.h"
#include "framework/platform/atomic.h"
#include "framework/platform/system_info.h"
#include "framework/threads/scoped_lock.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

int32_t QueueLimitOfMachine() {
    platform::MemoryStatusRecord status{};
    status.length = sizeof status;
    return TParallelWriter::QueueLimitFor(platform::QueryMemoryStatus(status) ? status.totalPhysical
                                                                              : 0);
}

} // namespace

// 512 MiB makes 4 units and a limit of 2, 768 MiB makes 3, and 1 GiB or more makes 4. A total of
// 0, passed when the memory query fails, gives 2.
int32_t TParallelWriter::QueueLimitFor(uint64_t totalPhysical) {
    uint64_t units = totalPhysical / (128 * kMiB);
    if (units == 0)
        units = 1;
    const uint64_t limit = units * 2 / 4; // 2 MiB per unit, in 4 MiB buffers
    return limit <= 1 ? 2 : limit >= 4 ? 4 : static_cast<int32_t>(limit);
}

TParallelWriter::TParallelWriter() : TThread("TParallelWriter"), limit_(QueueLimitOfMachine()) {
    workEvent_.Create(false);
    spaceEvent_.Create(true);
}

TParallelWriter::~TParallelWriter() {
    if (HasThread()) {
        platform::AtomicStore(&stop_, 1);
        workEvent_.Set();
        Join();
    } else {
        // No thread ever ran to write what was queued: it is written here,
        // or its files would wait for it for good.
        Drain();
    }
    spaceEvent_.Close();
    workEvent_.Close();
}

bool TParallelWriter::QueueBuffer(TFileWriteBuffer* buffer) {
    // Waited for before the lock is taken: TakeFirst needs that lock to signal space, so waiting
    // while holding it would stop both sides.
    spaceEvent_.Wait();
    TScopedLock<TMultithreadedObject> locked(*this);
    TFileAccess& file = *buffer->file;
    if (file.pendingWrites < 0) {
        buffer->Delete();
        return false;
    }
    queue_.InsertLast(buffer);
    if (queue_.Count() >= limit_)
        spaceEvent_.Reset();
    workEvent_.Set();
    file.idleEvent.Reset();
    platform::AtomicAdd(&file.pendingWrites, 1);
    return true;
}

// The queue is written out before the stop flag is looked at, so nothing
// queued is left behind when the thread ends.
uint32_t TParallelWriter::Run() {
    for (;;) {
        workEvent_.Wait();
        Drain();
        if (platform::AtomicLoad(&stop_))
            return 0;
    }
}

void TParallelWriter::Drain() {
    while (TFileWriteBuffer* buffer = TakeFirst()) {
        // An exception ends here, so one file's failure does not keep the thread from writing the
        // buffers of other files.
        try {
            Write(*buffer->file, buffer->block.data, static_cast<uint32_t>(buffer->used), false);
            Written(buffer);
        } catch (...) {
            Failed(buffer);
        }
        buffer->Delete();
    }
}

TFileWriteBuffer* TParallelWriter::TakeFirst() {
    TScopedLock<TMultithreadedObject> locked(*this);
    auto* buffer = static_cast<TFileWriteBuffer*>(queue_.Remove(queue_.Head()));
    // Reset under the lock, so a buffer queued right after this look sets the event again and is
    // not missed.
    if (!buffer)
        workEvent_.Reset();
    if (queue_.Count() < limit_)
        spaceEvent_.Set();
    return buffer;
}

void TParallelWriter::Written(TFileWriteBuffer* buffer) {
    TScopedLock<TMultithreadedObject> locked(*this);
    TFileAccess& file = *buffer->file;
    // The count falls after the write, not when the buffer leaves the queue, so a file is not
    // reported idle while its last buffer is still being written.
    if (platform::AtomicAdd(&file.pendingWrites, -1) == 0)
        file.idleEvent.Set();
}

// The file's other queued buffers go unwritten; buffers of other files stay.
void TParallelWriter::Failed(TFileWriteBuffer* buffer) {
    TScopedLock<TMultithreadedObject> locked(*this);
    TFileAccess* file = buffer->file;
    for (TListElement* element = queue_.Head(); element;) {
        // Fetched first, since the element may be deleted in this round. The failed buffer itself
        // is already off the queue and is deleted by Drain.
        TListElement* next = element->Next();
        if (static_cast<TFileWriteBuffer*>(element)->file == file)
            queue_.RemoveAndDelete(element);
        element = next;
    }
    // Replaces the whole count, so the dropped buffers need no subtraction. The negative value
    // makes QueueBuffer and WriteBuffered refuse further data, and the idle event releases those
    // waiting for the file.
    platform::AtomicExchange(&file->pendingWrites, TFileAccess::kFailedWrites);
    file->idleEvent.Set();
}
