/*
 * Opens, reads, writes, seeks and closes files through two separate Windows interfaces, plain file
 * handles and the multimedia library's buffered ones, both carried in the same FileHandle type.
 * Nothing in the value tells which interface made it, so a handle from OpenMediaFile must stay
 * with the Media calls and CloseMediaFile, and one from OpenFile with the rest. Failures come back
 * as return values, and the thread's last error code holds the system's reason.
 */
#include "framework/platform/file_io.h"

#include <windows.h>

#include <mmsystem.h>

namespace platform {
namespace {

HANDLE AsHandle(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

HMMIO AsMedia(FileHandle file) {
    return reinterpret_cast<HMMIO>(file);
}

struct OpenParameters {
    DWORD access;
    DWORD disposition;
    DWORD mediaFlags;
};

// A mode that is neither Read nor ReadWrite takes the Create row, whose CREATE_ALWAYS empties an
// existing file.
OpenParameters ParametersOf(FileOpenMode mode) {
    switch (mode) {
    case FileOpenMode::Read:
        return {GENERIC_READ, OPEN_EXISTING, MMIO_READ};
    case FileOpenMode::ReadWrite:
        return {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, MMIO_READWRITE};
    case FileOpenMode::Create:
    default:
        return {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, MMIO_READWRITE | MMIO_CREATE};
    }
}

} // namespace

FileHandle OpenFile(const WideChar* name, FileOpenMode mode) {
    const OpenParameters parameters = ParametersOf(mode);
    // Others may read and write the file while it is open here, but not delete or rename it, as
    // FILE_SHARE_DELETE is not given.
    HANDLE file = CreateFileW(name, parameters.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              parameters.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(file);
}

bool ReadFile(FileHandle file, void* data, uint32_t count, uint32_t* got) {
    DWORD read = 0;
    // At the end of the file this succeeds with a count of 0, so the caller has to look at both
    // results.
    BOOL done = ::ReadFile(AsHandle(file), data, count, &read, nullptr);
    *got = read;
    return done != FALSE;
}

bool WriteFile(FileHandle file, const void* data, uint32_t count, uint32_t* written) {
    DWORD wrote = 0;
    BOOL done = ::WriteFile(AsHandle(file), data, count, &wrote, nullptr);
    *written = wrote;
    return done != FALSE;
}

// With `high` the two halves form a 64-bit position, and without it `low` is a signed 32-bit one.
// The result is the new position's low half: 0x1FFFFFFFF gives 0xFFFFFFFF with *high 1. As
// 0xFFFFFFFF also means failure, the last error code has to tell the two apart.
uint32_t SetFilePosition(FileHandle file, int32_t low, int32_t* high) {
    LONG highHalf = high ? *high : 0;
    DWORD result = SetFilePointer(AsHandle(file), low, high ? &highHalf : nullptr, FILE_BEGIN);
    if (high)
        *high = highHalf;
    return result;
}

bool QueryFileLength(FileHandle file, int64_t* length) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(AsHandle(file), &size))
        return false;
    *length = size.QuadPart;
    return true;
}

bool SetFileLength(FileHandle file, int64_t length) {
    LARGE_INTEGER zero{}, position{}, end{};
    end.QuadPart = length;
    // SetEndOfFile cuts at the current position, so that is read first, by a move of zero, and put
    // back afterwards.
    if (!SetFilePointerEx(AsHandle(file), zero, &position, FILE_CURRENT) ||
        !SetFilePointerEx(AsHandle(file), end, nullptr, FILE_BEGIN))
        return false;
    BOOL cut = SetEndOfFile(AsHandle(file));
    SetFilePointerEx(AsHandle(file), position, nullptr, FILE_BEGIN);
    return cut != FALSE;
}

void CloseFile(FileHandle file) {
    CloseHandle(AsHandle(file));
}

FileHandle OpenMediaFile(const WideChar* name, FileOpenMode mode) {
    // MMIO_ALLOCBUF gives the handle a buffer, so written bytes may reach the disk as late as the
    // flush in CloseMediaFile.
    HMMIO media =
        mmioOpenW(const_cast<LPWSTR>(name), nullptr, ParametersOf(mode).mediaFlags | MMIO_ALLOCBUF);
    return media ? reinterpret_cast<FileHandle>(media) : kNoFile;
}

int32_t MediaRead(FileHandle file, void* data, int32_t count) {
    return mmioRead(AsMedia(file), static_cast<HPSTR>(data), count);
}

int32_t MediaWrite(FileHandle file, const void* data, int32_t count) {
    return mmioWrite(AsMedia(file), static_cast<const char*>(data), count);
}

int32_t MediaSeek(FileHandle file, int32_t offset) {
    return mmioSeek(AsMedia(file), offset, SEEK_SET);
}

// The flush first, so that its failure can be told: some implementations of
// the interface let the flush succeed when the buffer's write failed and
// leave only the system's reason behind in the last error code.
bool CloseMediaFile(FileHandle file) {
    // A code left over from an earlier call would otherwise pass for a failure of this flush.
    SetLastError(0);
    const MMRESULT flushed = mmioFlush(AsMedia(file), 0);
    const DWORD code = GetLastError();
    const bool closed = mmioClose(AsMedia(file), 0) == MMSYSERR_NOERROR;
    if (flushed == MMSYSERR_NOERROR && code == 0)
        return closed;
    // mmioClose may have changed the code since, so the flush's own is put back for LastErrorCode.
    SetLastError(code);
    return false;
}

int32_t LastErrorCode() {
    return static_cast<int32_t>(GetLastError());
}

void ClearLastError() {
    SetLastError(0);
}

} // namespace platform
