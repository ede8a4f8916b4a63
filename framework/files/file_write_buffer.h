#pragma once
// TFileWriteBuffer: 4 MiB of a file's data on its way to the disk, and the
// buffered write that fills a file's current buffer. A full buffer is written
// at once, or, for a file in write-behind mode, queued to the process-wide
// TParallelWriter, which writes it on its own thread. Write-behind needs the
// writer's thread: while it does not run, full buffers are written at once.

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
