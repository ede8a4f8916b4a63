#include "framework/files/file_access.h"

#include "framework/files/file_write_buffer.h"
#include "framework/files/page_size.h"
#include "framework/memory/block.h"
#include "framework/platform/atomic.h"
#include "framework/platform/system_info.h"
#include "framework/strings/message_catalogue.h"
#include "framework/threads/error_post.h"

#include <cstdio>

namespace {

constexpr int32_t kReadFailedMessage = 18002;
constexpr int32_t kWriteFailedMessage = 18003;
constexpr int32_t kDiskFullMessage = 18019;
constexpr int32_t kHandleDiskFullCode = 39;
constexpr uint32_t kOldConsumerFamily = 1;

// The catalogue text with `argument` for its placeholder, cut to 1023
// characters.
TNarrowString FormatMessage(int32_t id, const TNarrowString& argument) {
    char text[1024];
    std::snprintf(text, sizeof text, GetMessageText(id), argument.Text());
    return TNarrowString(text);
}

bool ReportReadFailure(const TFileAccess& file) {
    // Fetched first, since a later system call could replace the code.
    const int32_t code = platform::LastErrorCode();
    PostError(MakeDefaultTarget(false),
              FormatMessage(kReadFailedMessage, TNarrowString(file.name.Text())).Text(), code);
    return false;
}

bool SystemHas64BitPositions() {
    static const bool wide = [] {
        platform::OsVersionRecord version{};
        version.size = sizeof version;
        return !platform::QueryOsVersion(version) || version.platformId != kOldConsumerFamily;
    }();
    return wide;
}

void WriteMedia(TFileAccess& file, const void* data, uint32_t count) {
    const int32_t wrote = platform::MediaWrite(file.handle, data, static_cast<int32_t>(count));
    if (wrote == static_cast<int32_t>(count))
        return;
    // A short count is taken as a full disk: 100 of 512 bytes gives 18019, while a negative result
    // goes on to 18003.
    if (wrote >= 0)
        ReportDiskFull(file.name, platform::kDiskFullCode);
    PostError(MakeDefaultTarget(false), kWriteFailedMessage, 0);
}

// 18019 naming the partition for the two full-disk codes, 18003 otherwise.
void ReportWriteFailure(const TFileAccess& file, int32_t code) {
    ReportDiskFull(file.name, code);
    PostError(MakeDefaultTarget(false), kWriteFailedMessage, code);
}

} // namespace

TFileAccess::TFileAccess() {
    idleEvent.Create(true);
}

TFileAccess::~TFileAccess() {
    // Close may throw its report, and an exception leaving a destructor would end the program.
    try {
        Close();
    } catch (...) {
    }
    idleEvent.Close();
}

bool TFileAccess::Open(const TFileName& fileName, platform::FileOpenMode mode, uint32_t openFlags) {
    Close();
    name = fileName;
    flags = openFlags;
    position = 0;
    logicalEnd = 0;
    lengthAtOpen = 0;
    writtenEnd = 0;
    pendingWrites = 0;
    handle = UsesMediaHandle() ? platform::OpenMediaFile(name.Text(), mode)
                               : platform::OpenFile(name.Text(), mode);
    if (IsOpen() && !UsesMediaHandle() && !platform::QueryFileLength(handle, &lengthAtOpen))
        lengthAtOpen = 0;
    return IsOpen();
}

void TFileAccess::Close() {
    if (!IsOpen())
        return;
    try {
        FinishWriting();
    } catch (...) {
        ReleaseHandle(); // the first report stands
        throw;
    }
    if (!ReleaseHandle())
        ReportWriteFailure(*this, platform::LastErrorCode());
}

void TFileAccess::FinishWriting() {
    WriteBuffered(*this, nullptr, 0);
    idleEvent.Wait();
    // A buffer that failed after it was handed over is reported here, or
    // its loss would go unnoticed.
    if (platform::AtomicLoad(&pendingWrites) < 0)
        ReportDiskFull(name, platform::kDiskFullCode);
    CutZeroFill();
}

// A media handle's close writes what its buffer still holds: false when that
// did not reach the file.
bool TFileAccess::ReleaseHandle() {
    delete currentWriteBuffer;
    currentWriteBuffer = nullptr;
    bool kept = true;
    if (UsesMediaHandle())
        kept = platform::CloseMediaFile(handle);
    else
        platform::CloseFile(handle);
    handle = platform::kNoFile;
    return kept;
}

// The zero fill lies between the logical end and the end of what this object
// wrote; below the length at open the bytes are the file's own.
void TFileAccess::CutZeroFill() {
    if (UsesMediaHandle() || !IsUnbuffered() || !(flags & kTrackLogicalEnd))
        return;
    const int64_t dataEnd = logicalEnd > lengthAtOpen ? logicalEnd : lengthAtOpen;
    int64_t length = 0;
    if (platform::QueryFileLength(handle, &length) && length > dataEnd && length <= writtenEnd)
        platform::SetFileLength(handle, dataEnd);
}

bool Read(TFileAccess& file, void* const* where, int32_t count, bool report, int32_t* got) {
    if (count == 0) {
        if (got)
            *got = 0;
        return true;
    }
    if (got)
        *got = -1;
    if (count < 0)
        return report ? ReportReadFailure(file) : false;
    if (file.UsesMediaHandle()) {
        const int32_t read = platform::MediaRead(file.handle, *where, count);
        if (got)
            *got = read;
        return true;
    }
    // `*got` can exceed `count`: 100 bytes asked of an unbuffered file become a request for a
    // whole page, and all that arrived is reported.
    const uint32_t asked =
        file.IsUnbuffered() ? RoundUpToPage(static_cast<uint32_t>(count)) : count;
    uint32_t read = 0;
    if (!platform::ReadFile(file.handle, *where, asked, &read))
        return report ? ReportReadFailure(file) : false;
    file.position += static_cast<int64_t>(read);
    if (got)
        *got = static_cast<int32_t>(read);
    return true;
}

void Write(TFileAccess& file, void* data, uint32_t count, bool viaBuffer) {
    if (count == 0)
        return;
    if (file.UsesMediaHandle()) {
        WriteMedia(file, data, count);
        return;
    }
    if (viaBuffer && file.IsUnbuffered()) {
        WriteBuffered(file, data, static_cast<int32_t>(count));
        return;
    }
    uint32_t transfer = count;
    if (file.IsUnbuffered()) {
        transfer = RoundUpToPage(count);
        BlockZero(static_cast<uint8_t*>(data) + count, static_cast<int32_t>(transfer - count));
    }
    uint32_t written = 0;
    if (!platform::WriteFile(file.handle, data, transfer, &written))
        ReportWriteFailure(file, platform::LastErrorCode());
    if (file.flags & TFileAccess::kTrackLogicalEnd) {
        const int64_t end = file.position + (count < written ? count : written);
        if (end > file.logicalEnd)
            file.logicalEnd = end;
    }
    file.position += static_cast<int64_t>(written);
    if (file.position > file.writtenEnd)
        file.writtenEnd = file.position;
}

int64_t Seek(TFileAccess& file, int64_t offset) {
    return SeekWithPositions(file, offset, SystemHas64BitPositions());
}

// Without a high half the system moves to the low half alone, and the new
// position is the result alone.
int64_t SeekWithPositions(TFileAccess& file, int64_t offset, bool positionsAre64Bit) {
    const uint64_t bits = static_cast<uint64_t>(offset);
    const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(bits));
    int32_t high = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
    const bool highPassed = positionsAre64Bit && !file.UsesMediaHandle();
    // 0xFFFFFFFF is also a valid low half, as in offset 0x1FFFFFFFF. With a high half passed, only
    // the error code tells the two apart, so an old code must not linger.
    platform::ClearLastError();
    const uint32_t result =
        file.UsesMediaHandle()
            ? static_cast<uint32_t>(platform::MediaSeek(file.handle, low))
            : platform::SetFilePosition(file.handle, low, highPassed ? &high : nullptr);
    if (result == platform::kInvalidFilePosition && (!highPassed || platform::LastErrorCode() != 0))
        return -1;
    // The system has replaced `high` with the high half of the new position.
    const uint64_t highBits = highPassed ? static_cast<uint64_t>(static_cast<uint32_t>(high)) : 0;
    file.position = static_cast<int64_t>(highBits << 32 | result);
    return file.position;
}

void ReportDiskFull(const TFileName& fileName, int32_t code) {
    if (code != kHandleDiskFullCode && code != platform::kDiskFullCode)
        return;
    const TNarrowString partition(fileName.RootOf(false).Text());
    PostError(MakeDefaultTarget(false), FormatMessage(kDiskFullMessage, partition).Text(), code);
}
