#include "framework/platform/file_io.h"

#include "framework/strings/utf8.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

// File handles are descriptors. The media-file interface is the C library's
// buffered streams, the system's own buffered interface to a file; a stream
// is switched between reading and writing by a seek to where it stands, as
// the C library asks.

namespace platform {
namespace {

// The UTF-8 form of a UTF-16 name, as the system takes file names.
std::string SystemName(const WideChar* name) {
    const WideChar* end = name;
    while (*end)
        ++end;
    // The first pass has no target and yields only the byte count; the second starts over at the
    // name and fills a string of exactly that size.
    int32_t bytes = 0;
    const WideChar* source = name;
    char* none = nullptr;
    EncodeUtf8(source, end, none, nullptr, &bytes);
    std::string text(static_cast<size_t>(bytes), '\0');
    source = name;
    char* target = text.data();
    EncodeUtf8(source, end, target, text.data() + bytes, nullptr);
    return text;
}

int OpenFlagsOf(FileOpenMode mode) {
    switch (mode) {
    case FileOpenMode::Read:
        return O_RDONLY;
    case FileOpenMode::ReadWrite:
        return O_RDWR;
    case FileOpenMode::Create:
    default:
        return O_RDWR | O_CREAT | O_TRUNC;
    }
}

const char* StreamModeOf(FileOpenMode mode) {
    switch (mode) {
    case FileOpenMode::Read:
        return "rb";
    case FileOpenMode::ReadWrite:
        return "r+b";
    case FileOpenMode::Create:
    default:
        return "w+b";
    }
}

enum class Direction { None, Reading, Writing };

struct MediaStream {
    FILE* stream;
    Direction last = Direction::None;
    int lostCode = 0; // why written data did not reach the file, once it did not
};

MediaStream* AsMedia(FileHandle file) {
    return reinterpret_cast<MediaStream*>(file);
}

// Written data still in the buffer goes to the file. A seek or a close would
// flush it too, but their result does not tell a lost write from another
// failure; the first loss is kept for the close to report.
void FlushWritten(MediaStream* media) {
    if (media->last == Direction::Writing && fflush(media->stream) != 0 && media->lostCode == 0)
        media->lostCode = errno;
}

// A stream may change direction only after a seek.
void TurnTo(MediaStream* media, Direction direction) {
    if (media->last != direction && media->last != Direction::None) {
        FlushWritten(media);
        fseeko64(media->stream, 0, SEEK_CUR);
    }
    media->last = direction;
}

} // namespace

FileHandle OpenFile(const WideChar* name, FileOpenMode mode) {
    // O_CLOEXEC keeps the descriptor out of programs started by exec. The 0666 matters only when
    // the file is created, and the process's umask narrows it.
    int file = open(SystemName(name).c_str(), OpenFlagsOf(mode) | O_CLOEXEC | O_LARGEFILE, 0666);
    return file < 0 ? kNoFile : file;
}

// The system may return fewer bytes than asked, hence the loop. End of file counts as success:
// asking 100 bytes of a 60-byte file gives true with 60 in *got.
bool ReadFile(FileHandle file, void* data, uint32_t count, uint32_t* got) {
    uint32_t done = 0;
    while (done < count) {
        ssize_t read =
            ::read(static_cast<int>(file), static_cast<char*>(data) + done, count - done);
        // A signal came before any byte was moved, so the same request is made again.
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            *got = done;
            return false;
        }
        if (read == 0)
            break;
        done += static_cast<uint32_t>(read);
    }
    *got = done;
    return true;
}

bool WriteFile(FileHandle file, const void* data, uint32_t count, uint32_t* written) {
    uint32_t done = 0;
    while (done < count) {
        ssize_t wrote =
            ::write(static_cast<int>(file), static_cast<const char*>(data) + done, count - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied here and LastErrorCode reports
            // a full disk.
            if (wrote == 0)
                errno = ENOSPC;
            *written = done;
            return false;
        }
        done += static_cast<uint32_t>(wrote);
    }
    *written = done;
    return true;
}

// With high given, the two halves form one offset from the start: high 1 and low 0 mean
// 4294967296. The low half is made unsigned first, or a negative low would spread its sign over
// the high half. Without high, low is a signed offset by itself. *high is written only on success.
uint32_t SetFilePosition(FileHandle file, int32_t low, int32_t* high) {
    const int64_t offset =
        high ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) |
                                    static_cast<uint32_t>(low))
             : low;
    if (offset < 0) {
        errno = EINVAL;
        return kInvalidFilePosition;
    }
    const off64_t position = lseek64(static_cast<int>(file), offset, SEEK_SET);
    if (position < 0)
        return kInvalidFilePosition;
    if (high)
        *high = static_cast<int32_t>(static_cast<uint64_t>(position) >> 32);
    return static_cast<uint32_t>(position);
}

bool QueryFileLength(FileHandle file, int64_t* length) {
    struct stat64 status;
    if (fstat64(static_cast<int>(file), &status) != 0)
        return false;
    *length = status.st_size;
    return true;
}

// Growing a file fills the new part with zeros; the file position does not move in either case.
bool SetFileLength(FileHandle file, int64_t length) {
    return ftruncate64(static_cast<int>(file), length) == 0;
}

void CloseFile(FileHandle file) {
    close(static_cast<int>(file));
}

FileHandle OpenMediaFile(const WideChar* name, FileOpenMode mode) {
    FILE* stream = fopen64(SystemName(name).c_str(), StreamModeOf(mode));
    if (!stream)
        return kNoFile;
    auto* media = new (std::nothrow) MediaStream{stream};
    if (!media) {
        // No handle exists yet to close the stream through, so it is closed here.
        fclose(stream);
        return kNoFile;
    }
    return reinterpret_cast<FileHandle>(media);
}

// An error after some bytes have arrived still returns those bytes; -1 needs an empty transfer
// with the stream's error flag set. Plain end of file gives 0.
int32_t MediaRead(FileHandle file, void* data, int32_t count) {
    MediaStream* media = AsMedia(file);
    TurnTo(media, Direction::Reading);
    size_t read = fread(data, 1, static_cast<size_t>(count), media->stream);
    return read == 0 && ferror(media->stream) ? -1 : static_cast<int32_t>(read);
}

// Counts the bytes the stream accepted. They may still be in its buffer, so a full disk can show
// up only in a later call.
int32_t MediaWrite(FileHandle file, const void* data, int32_t count) {
    MediaStream* media = AsMedia(file);
    TurnTo(media, Direction::Writing);
    size_t wrote = fwrite(data, 1, static_cast<size_t>(count), media->stream);
    return wrote == 0 && ferror(media->stream) ? -1 : static_cast<int32_t>(wrote);
}

int32_t MediaSeek(FileHandle file, int32_t offset) {
    MediaStream* media = AsMedia(file);
    FlushWritten(media);
    media->last = Direction::None;
    if (offset < 0 || fseeko64(media->stream, offset, SEEK_SET) != 0)
        return -1;
    return static_cast<int32_t>(ftello64(media->stream));
}

bool CloseMediaFile(FileHandle file) {
    MediaStream* media = AsMedia(file);
    FlushWritten(media);
    int code = media->lostCode;
    if (fclose(media->stream) != 0 && code == 0)
        code = errno;
    delete media;
    errno = code;
    return code == 0;
}

int32_t LastErrorCode() {
    const int code = errno;
    return code == ENOSPC || code == EDQUOT ? kDiskFullCode : code;
}

// Successful calls do not reset errno, so a caller that judges by LastErrorCode alone clears it
// first.
void ClearLastError() {
    errno = 0;
}

} // namespace platform
