/*
 * Collects a file's small writes in a 4 MiB buffer and sends it on when it is full or flushed.
 * WriteBuffered creates the buffer on demand and copies into it; a full one is either written here
 * and reused, or detached and queued to the process-wide writer. The file holds one current buffer
 * at a time, and a queued buffer belongs to the writer. A negative pendingWrites, left by a failed
 * background write, ends buffering for that file.
 */
#include "framework/files/file_write_buffer.h"

#include "framework/files/file_access.h"
#include "framework/files/parallel_writer.h"
#include "framework/memory/block.h"
#include "framework/platform/atomic.h"
#include "framework/platform/clock.h"
#include "framework/threads/runtime_context.h"

namespace {

constexpr int32_t kCreationRetries = 10;
constexpr uint32_t kCreationPause = 500;

// A buffer may be refused while memory is short; others may give theirs
// back in the meantime.
TFileWriteBuffer* CreateBuffer(TFileAccess& file) {
    // Eleven attempts with ten pauses of 500 ms between them: after about 5 seconds the last
    // exception goes to the caller.
    for (int32_t retries = 0;; ++retries) {
        try {
            return new TFileWriteBuffer(&file);
        } catch (...) {
            if (retries >= kCreationRetries)
                throw;
        }
        platform::SleepMilliseconds(kCreationPause);
    }
}

void DropCurrentBuffer(TFileAccess& file) {
    delete file.currentWriteBuffer;
    file.currentWriteBuffer = nullptr;
}

// Detaches the current buffer and queues it.
void HandOver(TFileAccess& file) {
    TFileWriteBuffer* buffer = file.currentWriteBuffer;
    // Cleared before queueing, because QueueBuffer takes the buffer over even when it refuses and
    // deletes it; the file must not keep a pointer to it.
    file.currentWriteBuffer = nullptr;
    if (!ProcessWriter().QueueBuffer(buffer))
        ReportDiskFull(file.name, platform::kDiskFullCode);
}

bool HandsOver(const TFileAccess& file) {
    return file.WritesBehind() && ProcessWriter().HasThread();
}

void Flush(TFileAccess& file) {
    TFileWriteBuffer* buffer = file.currentWriteBuffer;
    if (!buffer)
        return;
    if (HandsOver(file)) {
        HandOver(file);
        return;
    }
    Write(file, buffer->block.data, static_cast<uint32_t>(buffer->used), false);
    DropCurrentBuffer(file);
}

} // namespace

TFileWriteBuffer::TFileWriteBuffer(TFileAccess* owner) : file(owner) {
    // CreateBuffer counts on a shortage arriving here as an exception, which it catches to try
    // again.
    block = ProcessBufferPool().TakeBlock(kSize, true);
}

TFileWriteBuffer::~TFileWriteBuffer() {
    ReturnToProcessPool(block);
}

void WriteBuffered(TFileAccess& file, const void* data, int32_t count) {
    if (platform::AtomicLoad(&file.pendingWrites) < 0) {
        DropCurrentBuffer(file);
        ReportDiskFull(file.name, platform::kDiskFullCode);
    }
    if (!data) {
        Flush(file);
        return;
    }
    const uint8_t* source = static_cast<const uint8_t*>(data);
    while (count > 0) {
        if (!file.currentWriteBuffer)
            file.currentWriteBuffer = CreateBuffer(file);
        TFileWriteBuffer* buffer = file.currentWriteBuffer;
        const int32_t room = static_cast<int32_t>(TFileWriteBuffer::kSize) - buffer->used;
        // With 3 MiB used and 2 MiB to write, the first round copies 1 MiB and sends the full
        // buffer on; the second puts the other 1 MiB at the start of an empty one.
        const int32_t n = count < room ? count : room;
        BlockCopy(n, source, static_cast<uint8_t*>(buffer->block.data) + buffer->used);
        buffer->used += n;
        source += n;
        count -= n;
        if (buffer->used == static_cast<int32_t>(TFileWriteBuffer::kSize)) {
            if (HandsOver(file)) {
                HandOver(file);
            } else {
                Write(file, buffer->block.data, TFileWriteBuffer::kSize, false);
                // The block stays with the file and is filled again from its start. After HandOver
                // the pointer is null instead, so the next round creates a new buffer.
                buffer->used = 0;
            }
        }
    }
}
