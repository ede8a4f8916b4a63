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

// A full buffer is queued in write-behind mode; otherwise it is written at
// once and kept, empty.
void PassOnFull(TFileAccess& file, TFileWriteBuffer& buffer) {
    if (HandsOver(file)) {
        HandOver(file);
        return;
    }
    Write(file, buffer.block.data, TFileWriteBuffer::kSize, false);
    buffer.used = 0;
}

// After a failed background write the current buffer is dropped and the
// next buffered write on the file reports a full disk.
void ReportIfFailed(TFileAccess& file) {
    if (platform::AtomicLoad(&file.pendingWrites) < 0) {
        DropCurrentBuffer(file);
        ReportDiskFull(file.name, platform::kDiskFullCode);
    }
}

// A block the caller gave up, back to the pool unless it was taken over.
struct GivenBlock {
    PoolBlock block;
    ~GivenBlock() { ReturnToProcessPool(block); }
};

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

TFileWriteBuffer::TFileWriteBuffer(TFileAccess* owner, PoolBlock& filled, int32_t filledBytes)
    : file(owner), block(filled), used(filledBytes) {
    filled = {};
}

TFileWriteBuffer::~TFileWriteBuffer() {
    ReturnToProcessPool(block);
}

void WriteBuffered(TFileAccess& file, const void* data, int32_t count) {
    ReportIfFailed(file);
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
        const int32_t n = count < room ? count : room;
        BlockCopy(n, source, static_cast<uint8_t*>(buffer->block.data) + buffer->used);
        buffer->used += n;
        source += n;
        count -= n;
        if (buffer->used == static_cast<int32_t>(TFileWriteBuffer::kSize))
            PassOnFull(file, *buffer);
    }
}

void WriteBufferedBlock(TFileAccess& file, PoolBlock& block, int32_t count) {
    GivenBlock given{block};
    block = {};
    ReportIfFailed(file);
    if (count <= 0)
        return;
    TFileWriteBuffer* current = file.currentWriteBuffer;
    if (given.block.size != TFileWriteBuffer::kSize || (current && current->used > 0)) {
        WriteBuffered(file, given.block.data, count);
        return;
    }
    if (current) {
        // An empty buffer a direct write kept: its block gives way.
        ReturnToProcessPool(current->block);
        current->block = given.block;
        current->used = count;
        given.block = {};
    } else {
        current = new TFileWriteBuffer(&file, given.block, count);
        file.currentWriteBuffer = current;
    }
    if (count == static_cast<int32_t>(TFileWriteBuffer::kSize))
        PassOnFull(file, *current);
}
