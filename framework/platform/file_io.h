#pragma once
// Files: open, read, write, position, resize and close, through the system's
// file handles or through its buffered media-file interface. The calls keep
// the conventions of the Windows ones they stand for: results by value, the
// reason of a failure in the calling thread's last error code. Error codes
// are the system's own, except that a full disk is always kDiskFullCode.

#include "framework/platform/wide_char.h"

#include <cstdint>

namespace platform {

// A file handle or a media-file handle, each in its own set of calls.
using FileHandle = intptr_t;
constexpr FileHandle kNoFile = -1;

constexpr int32_t kDiskFullCode = 112;
constexpr uint32_t kInvalidFilePosition = 0xFFFFFFFFu;

enum class FileOpenMode {
    Read,      // an existing file, for reading
    ReadWrite, // an existing file, for reading and writing
    Create,    // a new or emptied file, for reading and writing
};

// The file `name` (UTF-16) or kNoFile.
FileHandle OpenFile(const WideChar* name, FileOpenMode mode);
// Reads up to `count` bytes; `*got` receives the bytes read, 0 at the end.
bool ReadFile(FileHandle file, void* data, uint32_t count, uint32_t* got);
// Writes `count` bytes; `*written` receives the bytes written.
bool WriteFile(FileHandle file, const void* data, uint32_t count, uint32_t* written);
// Positions the file from its start. With `high`, the offset is *high:low and
// *high receives the high half of the new position; without it the offset is
// `low` as a signed number. The low half of the new position, or
// kInvalidFilePosition, which is a failure only when the last error code is
// not 0 or no high half was given.
uint32_t SetFilePosition(FileHandle file, int32_t low, int32_t* high);
// The file's size in bytes.
bool QueryFileLength(FileHandle file, int64_t* length);
// Ends the file at `length` bytes; the position is left where it was.
bool SetFileLength(FileHandle file, int64_t length);
void CloseFile(FileHandle file);

// The media-file interface: the file is opened with the system's buffering
// for it, reads and writes report the bytes moved or -1, a seek the new
// position or -1. Written data may wait in the buffer until a seek or the
// close; the close gives false, with the reason in the last error code, when
// any of it did not reach the file.
FileHandle OpenMediaFile(const WideChar* name, FileOpenMode mode);
int32_t MediaRead(FileHandle file, void* data, int32_t count);
int32_t MediaWrite(FileHandle file, const void* data, int32_t count);
int32_t MediaSeek(FileHandle file, int32_t offset);
bool CloseMediaFile(FileHandle file);

int32_t LastErrorCode();
void ClearLastError();

} // namespace platform
