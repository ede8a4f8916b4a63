#pragma once
// TFileWriteBuffer: 4 MiB of a file's data on its way to the disk, and the
// buffered write that fills a file's current buffer. A full buffer is written
// at once, or, for a file in write-behind mode, queued to the process-wide
// TParallelWriter, which writes it on its own thread. Write-behind needs the
// writer's thread: while it does not run, full buffers are written at once.
// A producer that fills 4 MiB blocks of the process-wide pool itself hands
// them over whole, without a copy.

#include "framework/memory/large_buffer_pool.h"
#include "framework/objects/list_element.h"

#include <cstdint>

class TFileAccess;

class TFileWriteBuffer : public TListElement {
public:
    static constexpr uint32_t kSize = 4 * 1024 * 1024;

    // Takes its 4 MiB from the process-wide pool; "Out of memory" when there
    // is none.
    explicit TFileWriteBuffer(TFileAccess* file);
    // Takes over `filled`, a 4 MiB block of the process-wide pool whose first
    // `used` bytes are filled; `filled` becomes empty.
    TFileWriteBuffer(TFileAccess* file, PoolBlock& filled, int32_t used);
    // Gives the block back to the pool.
    ~TFileWriteBuffer() override;

    TFileAccess* file;
    PoolBlock block;
    int32_t used = 0;
};

// Appends `count` bytes to the file's buffers; with null data writes out the
// current buffer (the flush). On a file whose background write failed the
// current buffer is dropped and a full disk is reported.
void WriteBuffered(TFileAccess& file, const void* data, int32_t count);

// Hands over `block`, a buffer of the process-wide pool whose first `count`
// bytes (at most its size) are the file's next data; the block is empty
// afterwards. A 4 MiB block becomes the file's current buffer as it stands
// when the file has no partly filled one, and goes on as WriteBuffered's full
// buffers do (queued or written at once) when `count` fills it; otherwise
// its bytes are appended as WriteBuffered appends them and it goes back to
// the pool.
void WriteBufferedBlock(TFileAccess& file, PoolBlock& block, int32_t count);
