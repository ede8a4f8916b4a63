#pragma once
// TFileAccess: an open file, reached through a system file handle or through
// the system's buffered media-file interface (flag kMediaHandle), and the
// three primitives that the worker threads use on it: Read, Write and Seek.
//
// A file opened with kUnbuffered is read and written in whole pages: a read
// asks for the count rounded up to a page and a write zero-fills the rest of
// its last page, so the caller's buffer must hold the rounded count. With
// kTrackLogicalEnd the file also keeps the end of the data it was asked to
// write, zero fill excluded, and Close cuts off the zero fill that this
// object wrote past it, never what the file held when it was opened.
//
// Reports are thrown as TException (catalogue 18002 for reads, 18003 for
// writes, 18019 naming the partition for a full disk); after a thrown report
// the position is unchanged. A file is used by one thread at a time: the
// reader serves it under its lock, the writer thread writes its buffers in
// turn.

#include "framework/files/file_name.h"
#include "framework/platform/file_io.h"
#include "framework/threads/kernel_objects.h"
#include "framework/threads/multithreaded_object.h"

#include <cstdint>

class TFileWriteBuffer;

class TFileAccess {
public:
    static constexpr uint32_t kWriteBehind = 0x10000;     // full buffers go to the writer thread
    static constexpr uint32_t kMediaHandle = 0x20000;     // the media-file interface
    static constexpr uint32_t kTrackLogicalEnd = 0x80000; // keep the end of the real data
    static constexpr uint32_t kUnbuffered = 0x1000000;    // whole pages; buffered writes allowed

    TFileAccess();
    // Closes the file; a report of the final flush is lost, so callers that
    // must know call Close first.
    ~TFileAccess();

    TFileAccess(const TFileAccess&) = delete;
    TFileAccess& operator=(const TFileAccess&) = delete;

    // Opens `fileName` (closing what was open) with the flags above; false,
    // with the reason in the last error code, when the system refuses.
    bool Open(const TFileName& fileName, platform::FileOpenMode mode, uint32_t openFlags);
    // Writes the current write buffer, waits until none of the file's
    // buffers is queued, cuts the zero fill of unbuffered writes back to the
    // logical end (or to the length at open, when that is larger) and closes
    // the handle. The handle is closed also when the final write throws, and
    // on a file whose background write failed, which reports a full disk,
    // also when the failed write was the last one. A media handle whose
    // buffered data did not reach the file reports it as a write does.
    void Close();
    bool IsOpen() const { return handle != platform::kNoFile; }

    bool UsesMediaHandle() const { return (flags & kMediaHandle) != 0; }
    bool IsUnbuffered() const { return (flags & kUnbuffered) != 0; }
    bool WritesBehind() const { return (flags & kWriteBehind) != 0; }

    TFileName name;
    TMultithreadedObject lock; // held by the reader while it serves this file
    uint32_t flags = 0;
    platform::FileHandle handle = platform::kNoFile;
    int64_t position = 0;
    TKernelEvent idleEvent;    // signalled while none of the file's buffers is queued
    int32_t pendingWrites = 0; // queued buffers; kFailedWrites after a failed one
    TFileWriteBuffer* currentWriteBuffer = nullptr;
    int64_t logicalEnd = 0;
    int64_t lengthAtOpen = 0; // what the file held before this object wrote
    int64_t writtenEnd = 0;   // the end of everything written, zero fill included

    static constexpr int32_t kFailedWrites = -1;

private:
    void FinishWriting();
    bool ReleaseHandle();
    void CutZeroFill();
};

// Reads `count` bytes into *where. `got` (when given) receives the bytes
// read, or -1; on a media handle whatever the interface returned, and the
// position stays. A failure is reported (18002 with the file's name) when
// `report` is set, else only returned as false.
bool Read(TFileAccess& file, void* const* where, int32_t count, bool report, int32_t* got);

// Writes `count` bytes, or hands them to the file's write buffers when
// `viaBuffer` is set and the file is unbuffered. Failures throw.
void Write(TFileAccess& file, void* data, uint32_t count, bool viaBuffer);

// Positions the file `offset` bytes from its start; the new position, or -1
// with the position unchanged. On the old consumer family of the system only
// the low 32 bits of the offset count.
int64_t Seek(TFileAccess& file, int64_t offset);
// Seek with the choice of 64-bit or 32-bit positions made by the caller.
int64_t SeekWithPositions(TFileAccess& file, int64_t offset, bool positionsAre64Bit);

// Throws the full-disk report (18019 naming the partition of `fileName`) for
// the two full-disk codes 39 and 112; returns for every other code.
void ReportDiskFull(const TFileName& fileName, int32_t code);
