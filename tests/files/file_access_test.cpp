/*
 * Runs the file layer against scratch files and full devices, checking what reaches the disk,
 * where the position ends up and which report a failure throws. A typical test opens a
 * TFileAccess, passes it to the free functions Read, Write and Seek, and compares its position and
 * logicalEnd with the size and bytes found on disk. Blocks are filled with a pattern made for
 * their file offset, so data from a wrong place shows up as a mismatch. ReportOf catches the
 * thrown report, whose text is then compared with the catalogue's. File sizes are final only after
 * Close, which cuts a zero fill and may be the moment a buffered write fails.
 */
#include "framework/files/file_access.h"
#include "framework/files/page_size.h"
#include "framework/strings/message_catalogue.h"
#include "framework/threads/exception.h"

#include "files/scratch_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::FileOpenMode;

// The first offset that no longer fits in 32 bits. The operand is made 64 bits wide before the
// shift, since shifting a 32-bit int by 32 is undefined.
constexpr int64_t k4GiB = int64_t{1} << 32;

#if defined(_WIN32)
const char* const kFullDevice = "Z:\\dev\\full";
const char* const kFullDevicePartition = "Z";
constexpr int32_t kWriteOnReadOnlyCode = 5; // access denied
#else
const char* const kFullDevice = "/dev/full";
const char* const kFullDevicePartition = ""; // a POSIX path names no partition
constexpr int32_t kWriteOnReadOnlyCode = 9;  // bad descriptor for writing
#endif

// The catalogue text itself serves as the printf format, so the expected messages follow the
// catalogue instead of being spelled out in the tests. A result over 1023 characters is cut to the
// buffer.
std::string CatalogueText(int32_t id, const std::string& argument) {
    char text[1024];
    std::snprintf(text, sizeof text, GetMessageText(id), argument.c_str());
    return text;
}

// Runs `action`, which must throw a report, and returns it.
template <typename Action> TException ReportOf(Action action) {
    // Only a TException counts as a report; an exception of another type passes through to the
    // test framework and fails the test there.
    try {
        action();
    } catch (const TException& report) {
        return report;
    }
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one. The failure is recorded and a stand-alone report goes back to the caller.
    ADD_FAILURE() << "no report";
    return TException(nullptr);
}

// A report may carry no message object. It then gives an empty text, so a comparison fails cleanly
// instead of following a null pointer.
std::string MessageOf(const TException& report) {
    return report.Message() ? report.Message()->Text() : "";
}

// A count already on a page boundary stays as it is: 8192 is not raised to 12288. The sizes
// expected by the unbuffered tests below count on pages of 4096 bytes.
TEST(FileAccess, PagesAreWholeAndOfTheSystemsSize) {
    EXPECT_EQ(SystemPageSize(), 4096u);
    EXPECT_EQ(RoundUpToPage(1), 4096u);
    EXPECT_EQ(RoundUpToPage(8192), 8192u);
}

// The fourth argument of Read chooses how a failure shows: false returns false with a count of -1,
// true throws a report. A count of 0 is settled before the handle matters, so even an unopened
// file with a null buffer succeeds.
TEST(FileAccess, ReadOfNothingSucceedsWithoutTheSystemAndNegativeCountsFail) {
    TFileAccess unopened;
    unopened.name = TFileName("C:\\data\\song.wav");
    void* data = nullptr;
    // Starts at a value that neither call gives, so the 0 below proves that Read stored its
    // result.
    int32_t got = 5;
    EXPECT_TRUE(Read(unopened, &data, 0, true, &got));
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(Read(unopened, &data, -1, false, &got));
    EXPECT_EQ(got, -1);
    TException report = ReportOf([&] { Read(unopened, &data, -1, true, &got); });
    EXPECT_EQ(MessageOf(report), CatalogueText(18002, "C:\\data\\song.wav"));
}

TEST(FileAccess, AFailedReadReportsTheFilesNameAndTheSystemsCode) {
    TFileAccess unopened; // its handle is none, which the system refuses
    unopened.name = TFileName("C:\\data\\song.wav");
    uint8_t block[16];
    void* data = block;
    int32_t got = 0;
    EXPECT_FALSE(Read(unopened, &data, sizeof block, false, &got));
    EXPECT_EQ(got, -1);
    TException report = ReportOf([&] { Read(unopened, &data, sizeof block, true, &got); });
    EXPECT_EQ(MessageOf(report), CatalogueText(18002, "C:\\data\\song.wav"));
    // Only a code other than zero is asked for, because the number for a bad handle differs
    // between Windows and POSIX.
    EXPECT_NE(report.Code(), 0);
    EXPECT_EQ(unopened.position, 0);
}

struct RoundingCase {
    uint32_t count;
    uint32_t written; // bytes on disk and the position afterwards
};

// With 5000 bytes, the write puts 8192 on disk and moves the position there, while logicalEnd
// stays at 5000. The second write starts at 8192, so its data ends at 8192 + 5000 = 13192, and
// Close cuts the file from 16384 to that length.
TEST(FileAccess, UnbufferedWritesFillTheirLastPageWithZerosAndTrackTheLogicalEnd) {
    const RoundingCase cases[] = {{5000, 8192}, {4096, 4096}, {1, 4096}, {12288, 12288}};
    for (const RoundingCase& c : cases) {
        SCOPED_TRACE(c.count);
        ScratchFile scratch("rounding");
        TFileAccess file;
        ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Create,
                              TFileAccess::kUnbuffered | TFileAccess::kTrackLogicalEnd));
        // The filler is not zero, so the zero fill can be told from it. The buffer also reaches a
        // page past the largest rounded count, 12288, which keeps the byte checked after the fill
        // inside it.
        std::vector<uint8_t> data(16384, 0xEE);
        Write(file, data.data(), c.count, false);
        EXPECT_EQ(file.position, c.written);
        EXPECT_EQ(file.logicalEnd, c.count);
        EXPECT_EQ(scratch.Size(), c.written);
        // The fill is made in the caller's own buffer, not in a copy. A caller must therefore own
        // the bytes up to the page end, and they are overwritten; the byte after that page must
        // stay untouched.
        for (uint32_t i = c.count; i < c.written; ++i)
            ASSERT_EQ(data[i], 0) << i;
        EXPECT_EQ(data[c.written], 0xEE);

        Write(file, data.data(), c.count, false); // a second write ends later
        EXPECT_EQ(file.logicalEnd, c.written + c.count);
        file.Close();
        EXPECT_EQ(scratch.Size(), c.written + c.count) << "the zero fill is cut at close";
    }
}

struct ExistingFileCase {
    uint32_t length; // of the file before it is opened
    int64_t offset;  // of the one write, when there is one
    uint32_t count;
    uint64_t size; // after Close
};

// Close cuts only the zero fill written past the data, never bytes the file
// held before it was opened.
TEST(FileAccess, CloseKeepsWhatTheFileHeldBefore) {
    // The final size is the larger of the length at opening and the end of the new data. Writing
    // 100 bytes at 4096 into a file of 5000 fills the page up to 8192; the data ends at 4196, so
    // the cut goes back to 5000. For 5000 bytes over a file of 100, the cut is at 5000.
    const ExistingFileCase cases[] = {
        {100, 0, 0, 100},        // nothing written
        {5000, 0, 4096, 5000},   // a whole page into a longer file
        {5000, 4096, 100, 5000}, // the fill reaches past the old end
        {100, 0, 5000, 5000},    // the fill past the new data goes
        {0, 0, 5000, 5000},
    };
    for (const ExistingFileCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.offset << " " << c.count);
        ScratchFile scratch("existing");
        std::vector<uint8_t> data(16384);
        FillPattern(data.data(), c.length, 0, 5);
        {
            // Opened without flags, so the length is exactly the count and not a whole number of
            // pages. The scope ends this access before the file is opened a second time.
            TFileAccess creator;
            ASSERT_TRUE(creator.Open(scratch.Name(), FileOpenMode::Create, 0));
            Write(creator, data.data(), c.length, false);
        }
        TFileAccess file;
        ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::ReadWrite,
                              TFileAccess::kUnbuffered | TFileAccess::kTrackLogicalEnd));
        EXPECT_EQ(file.lengthAtOpen, c.length);
        ASSERT_EQ(Seek(file, c.offset), c.offset);
        std::vector<uint8_t> written(16384, 0xEE);
        Write(file, written.data(), c.count, false);
        file.Close();
        EXPECT_EQ(scratch.Size(), c.size);
        // The old bytes past the written pages are still there.
        const uint64_t keptFrom = RoundUpToPage(static_cast<uint32_t>(c.offset + c.count));
        // Old bytes can be compared only where a write left some standing. That is the second case
        // alone: the write ends at 4096 and the bytes from there to 5000 must still hold the
        // pattern.
        if (c.count == 0 || keptFrom >= c.length)
            continue;
        ExpectFileHoldsPattern(scratch, c.size, 5, keptFrom);
    }
}

// A request for 5000 bytes becomes one for 8192, and the count returned is the rounded one. The
// buffer must have room for the whole pages, not just for the bytes asked for.
TEST(FileAccess, UnbufferedReadsAskForWholePages) {
    ScratchFile scratch("read_rounding");
    std::vector<uint8_t> data(16384);
    FillPattern(data.data(), 10000, 0, 7);
    {
        TFileAccess writer;
        ASSERT_TRUE(writer.Open(scratch.Name(), FileOpenMode::Create, 0));
        Write(writer, data.data(), 10000, false);
    }
    TFileAccess file;
    ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Read, TFileAccess::kUnbuffered));
    std::vector<uint8_t> block(16384);
    void* where = block.data();
    int32_t got = 0;
    ASSERT_TRUE(Read(file, &where, 5000, true, &got));
    EXPECT_EQ(got, 8192);
    EXPECT_EQ(file.position, 8192);
    ASSERT_TRUE(Read(file, &where, 5000, true, &got));
    EXPECT_EQ(got, 10000 - 8192) << "the end of the file";
    // The second read lands at the start of the block again, so its 1808 bytes are compared with
    // the pattern from offset 8192 on.
    EXPECT_EQ(FirstPatternMismatch(block.data(), 10000 - 8192, 8192, 7), -1);
}

struct SeekCase {
    int64_t offset;
    bool positionsAre64Bit;
    int64_t position;
};

TEST(FileAccess, SeeksReachBeyond4GiBUnlessPositionsAre32Bit) {
    ScratchFile scratch("seek");
    TFileAccess file;
    ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Create, 0));
    // With 32-bit positions only the low half of the offset counts: 4 GiB + 100 goes to 100, and a
    // low half of 0x80000000 is negative and refused. The offset 0x1FFFFFFFF is valid although its
    // low half equals the value by which the Windows call also marks an error.
    const SeekCase cases[] = {
        {0, true, 0},
        {k4GiB, true, k4GiB},
        {k4GiB + 4096, true, k4GiB + 4096},
        {2 * k4GiB - 1, true, 2 * k4GiB - 1}, // low half 0xFFFFFFFF
        {k4GiB + 100, false, 100},
        {12345, false, 12345},
        {-1, true, -1},
        {k4GiB + 0x80000000LL, false, -1}, // a negative 32-bit offset
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.offset);
        // The cases share one file, so a refused seek must leave the position of the case before
        // it: after the seek to 12345, the one to -1 stays there.
        const int64_t before = file.position;
        const int64_t result = SeekWithPositions(file, c.offset, c.positionsAre64Bit);
        EXPECT_EQ(result, c.position);
        EXPECT_EQ(file.position, c.position < 0 ? before : c.position);
    }
}

// The failed seek just before leaves an error code behind; the next seek must
// not take it for its own.
TEST(FileAccess, ASeekToLowHalfAllOnesSucceedsAfterAnEarlierFailure) {
    ScratchFile scratch("seek_error");
    TFileAccess file;
    ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Create, 0));
    // The failure is a precondition: without it no old error code would be left, and the next line
    // would prove nothing.
    ASSERT_EQ(Seek(file, -4096), -1);
    EXPECT_EQ(Seek(file, 2 * k4GiB - 1), 2 * k4GiB - 1);
}

TEST(FileAccess, DataBeyond4GiBOfASparseFileReadsBack) {
    ScratchFile scratch("sparse");
    TFileAccess file;
    ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Create, 0));
    std::vector<uint8_t> page(4096);
    FillPattern(page.data(), 4096, k4GiB + 4096, 3);
    ASSERT_EQ(Seek(file, k4GiB + 4096), k4GiB + 4096);
    Write(file, page.data(), 4096, false);
    // Reading back needs a new seek, since the write moved the position on by its 4096 bytes.
    EXPECT_EQ(file.position, k4GiB + 8192);
    std::vector<uint8_t> back(4096);
    void* where = back.data();
    int32_t got = 0;
    ASSERT_EQ(Seek(file, k4GiB + 4096), k4GiB + 4096);
    ASSERT_TRUE(Read(file, &where, 4096, true, &got));
    EXPECT_EQ(got, 4096);
    EXPECT_EQ(FirstPatternMismatch(back.data(), 4096, k4GiB + 4096, 3), -1);
}

// On a media handle only Seek changes the position field. The interface keeps its own place, which
// reads and writes do advance, so the two drift apart between seeks.
TEST(FileAccess, MediaHandlesReadWriteAndSeekWithoutMovingThePosition) {
    ScratchFile scratch("media");
    TFileAccess file;
    ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Create, TFileAccess::kMediaHandle));
    std::vector<uint8_t> data(3000);
    FillPattern(data.data(), 3000, 0, 11);
    Write(file, data.data(), 3000, true);
    EXPECT_EQ(file.position, 0);
    EXPECT_EQ(Seek(file, 1000), 1000);
    EXPECT_EQ(file.position, 1000);
    std::vector<uint8_t> back(2000);
    void* where = back.data();
    int32_t got = 0;
    ASSERT_TRUE(Read(file, &where, 2000, true, &got));
    EXPECT_EQ(got, 2000);
    EXPECT_EQ(file.position, 1000);
    EXPECT_EQ(FirstPatternMismatch(back.data(), 2000, 1000, 11), -1);
    // The position field still says 1000, but the interface stands at 1000 + 2000 = 3000, the end.
    // Reading there succeeds with a count of 0 and is not a failure.
    ASSERT_TRUE(Read(file, &where, 2000, true, &got));
    EXPECT_EQ(got, 0) << "the end of the file";
    file.Close();
    EXPECT_EQ(scratch.Size(), 3000u);
}

struct DiskFullCase {
    const char* name;
    int32_t code;
    const char* partition; // null: no report
};

TEST(FileAccess, OnlyTheTwoFullDiskCodesReportAFullDiskNamingThePartition) {
    // A drive is named by its letter without the colon, a network path by server and share
    // together. Codes 5 and 0 must pass without a report, which leaves other failures to be
    // reported elsewhere.
    const DiskFullCase cases[] = {
        {"C:\\data\\song.wav", 112, "C"},
        {"D:\\take.wav", 39, "D"},
        {"\\\\server\\share\\mix\\take.wav", 112, "\\\\server\\share"},
        {"C:\\data\\song.wav", 5, nullptr},
        {"C:\\data\\song.wav", 0, nullptr},
    };
    for (const DiskFullCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TFileName name(c.name);
        if (!c.partition) {
            EXPECT_NO_THROW(ReportDiskFull(name, c.code));
            continue;
        }
        TException report = ReportOf([&] { ReportDiskFull(name, c.code); });
        EXPECT_EQ(MessageOf(report), CatalogueText(18019, c.partition));
        EXPECT_EQ(report.Code(), c.code);
    }
}

TEST(FileAccess, AWriteToAFullDeviceReportsAFullDisk) {
    TFileAccess file;
    ASSERT_TRUE(file.Open(TFileName(kFullDevice), FileOpenMode::ReadWrite, 0));
    std::vector<uint8_t> data(4096, 1);
    TException report = ReportOf([&] { Write(file, data.data(), 4096, false); });
    // The same 112 is expected on both platforms, so the POSIX code for a full device has to be
    // translated before it is reported.
    EXPECT_EQ(report.Code(), 112);
    EXPECT_EQ(MessageOf(report), CatalogueText(18019, kFullDevicePartition));
    EXPECT_EQ(file.position, 0);
}

struct LostMediaWriteCase {
    const char* device; // null: a file opened for reading
    int32_t message;
};

// The media interface keeps a small write in its buffer: a write that does
// not reach the file may show only when the buffer goes to the file, at the
// close. It is reported by then, as for a file handle. (The Windows build's
// media interface opens no device, such as the full one.)
TEST(FileAccess, AMediaWriteThatDoesNotReachTheFileIsReportedByCloseAtTheLatest) {
    const LostMediaWriteCase cases[] = {
#if !defined(_WIN32)
        {kFullDevice, 18019},
#endif
        {nullptr, 18003},
    };
    for (const LostMediaWriteCase& c : cases) {
        SCOPED_TRACE(c.device ? c.device : "a file opened for reading");
        ScratchFile scratch("media_read_only");
        // Opening for reading does not create a file, so an empty one has to exist first.
        if (!c.device) {
            TFileAccess creator;
            ASSERT_TRUE(creator.Open(scratch.Name(), FileOpenMode::Create, 0));
        }
        TFileAccess file;
        ASSERT_TRUE(file.Open(c.device ? TFileName(c.device) : scratch.Name(),
                              c.device ? FileOpenMode::ReadWrite : FileOpenMode::Read,
                              TFileAccess::kMediaHandle));
        std::vector<uint8_t> data(100, 1);
        // Write and Close run in one action because either may be the one that reports. If Write
        // throws, Close is not reached here.
        TException report = ReportOf([&] {
            Write(file, data.data(), 100, false);
            file.Close();
        });
        if (c.device) {
            EXPECT_EQ(report.Code(), 112);
            EXPECT_EQ(MessageOf(report), CatalogueText(18019, kFullDevicePartition));
        } else {
            EXPECT_EQ(MessageOf(report), GetMessageText(18003));
        }
        // A report must not leave the access stuck: closing again throws nothing and the file
        // counts as closed.
        file.Close();
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST(FileAccess, AnotherWriteFailureReportsItsCode) {
    ScratchFile scratch("read_only");
    {
        TFileAccess creator;
        ASSERT_TRUE(creator.Open(scratch.Name(), FileOpenMode::Create, 0));
    }
    TFileAccess file;
    ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Read, 0));
    uint8_t data[16] = {};
    TException report = ReportOf([&] { Write(file, data, sizeof data, false); });
    // Unlike a full disk, this failure keeps the system's own number, so the expected code differs
    // by platform.
    EXPECT_EQ(report.Code(), kWriteOnReadOnlyCode);
    EXPECT_EQ(MessageOf(report), GetMessageText(18003));
}

TEST(FileAccess, OpeningAMissingFileFails) {
    // No access creates the file here, so the scratch name stands for a file that does not exist.
    // Both kinds of handle must refuse it by returning false, not by throwing.
    ScratchFile scratch("missing");
    TFileAccess file;
    EXPECT_FALSE(file.Open(scratch.Name(), FileOpenMode::Read, 0));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(scratch.Name(), FileOpenMode::Read, TFileAccess::kMediaHandle));
}

} // namespace
