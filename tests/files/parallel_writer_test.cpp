#include "framework/files/file_write_buffer.h"
#include "framework/files/parallel_writer.h"
#include "framework/strings/message_catalogue.h"
#include "framework/threads/exception.h"
#include "framework/threads/runtime_context.h"
#include "framework/threads/thread.h"

#include "files/scratch_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::FileOpenMode;

constexpr uint32_t kMiB = 1024 * 1024;
constexpr uint32_t kBufferSize = TFileWriteBuffer::kSize;
constexpr uint32_t kDirect = TFileAccess::kUnbuffered | TFileAccess::kTrackLogicalEnd;
// Differs from the direct mode in this one flag, so both modes share the unbuffered handle and the
// tracked logical end.
constexpr uint32_t kBehind = kDirect | TFileAccess::kWriteBehind;

#if defined(_WIN32)
const char* const kFullDevice = "Z:\\dev\\full";
#else
// A Linux device that opens normally but refuses every write for lack of space, which gives a full
// disk on demand.
const char* const kFullDevice = "/dev/full";
#endif

// The bytes a pattern file holds from `offset` on, so data written in pieces can be checked as one
// pattern.
std::vector<uint8_t> PatternData(uint32_t count, uint64_t offset, uint32_t seed) {
    std::vector<uint8_t> data(count);
    FillPattern(data.data(), count, offset, seed);
    return data;
}

struct LimitCase {
    uint64_t physical;
    int32_t limit;
};

// The limit is 2 below 768 MiB, 3 below 1024 MiB and 4 from there on. The cases sit on both sides
// of each step, and the two extremes show that neither 0 nor the largest value upsets the
// calculation.
TEST(TParallelWriter, TheQueueLimitFollowsPhysicalMemory) {
    // Needs 64 bits: 256 * 1024 * MiB is 2^38 and would wrap to 0 in 32 bits.
    constexpr uint64_t MiB = kMiB;
    const LimitCase cases[] = {
        {0, 2},          {512 * MiB, 2},  {767 * MiB, 2},        {768 * MiB, 3},
        {1023 * MiB, 3}, {1024 * MiB, 4}, {256 * 1024 * MiB, 4}, {~uint64_t{0}, 4},
    };
    for (const LimitCase& c : cases)
        EXPECT_EQ(TParallelWriter::QueueLimitFor(c.physical), c.limit) << c.physical;
    // The real limit depends on the machine running the test, so only its range can be checked.
    const int32_t limit = ProcessWriter().Limit();
    EXPECT_TRUE(limit >= 2 && limit <= 4) << limit;
}

// State of the file before and after the flush. Of 5 MiB, the first 4 fill a buffer and are
// written, and 1 MiB waits for the flush. Of 5000 bytes nothing is written before the flush, which
// then writes 8192, as unbuffered writes go out in whole units.
struct DirectCase {
    uint32_t count;
    uint64_t sizeBeforeFlush;
    int32_t usedBeforeFlush; // -1: no current buffer
    uint64_t sizeAfterFlush;
};

// Without write-behind a full buffer is written at once and kept.
TEST(WriteBuffered, DirectBuffersWriteWhenFullAndTheFlushWritesTheRest) {
    const DirectCase cases[] = {
        {kBufferSize, kBufferSize, 0, kBufferSize},
        {5 * kMiB, kBufferSize, kMiB, 5 * kMiB},
        {5000, 0, 5000, 8192},
        {0, 0, -1, 0},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.count);
        ScratchFile scratch("direct");
        TFileAccess file;
        ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Create, kDirect));
        const std::vector<uint8_t> data = PatternData(c.count, 0, 5);
        WriteBuffered(file, data.data(), static_cast<int32_t>(c.count));
        EXPECT_EQ(scratch.Size(), c.sizeBeforeFlush);
        EXPECT_EQ(file.currentWriteBuffer ? file.currentWriteBuffer->used : -1, c.usedBeforeFlush);
        // No data and a count of 0 ask for the flush, which also gives up the current buffer.
        WriteBuffered(file, nullptr, 0);
        EXPECT_EQ(file.currentWriteBuffer, nullptr);
        EXPECT_EQ(scratch.Size(), c.sizeAfterFlush);
        file.Close();
        // Checked only after the close, because until then the file may be longer than its data,
        // as with 8192 for 5000 bytes.
        ExpectFileHoldsPattern(scratch, c.count, 5);
    }
}

// Tests of write-behind run with the process-wide writer's thread.
class WriteBehind : public ::testing::Test {
protected:
    // WriteBuffered queues to this writer, so its thread has to run before a test waits for a
    // file's buffers.
    static void SetUpTestSuite() { ProcessWriter().Start(); }
};

// A 4 MiB pool block holding the pattern at `offset`, filled to `count`.
PoolBlock PatternBlock(uint32_t count, uint64_t offset, uint32_t seed) {
    PoolBlock block = ProcessBufferPool().TakeBlock(kBufferSize, true);
    FillPattern(static_cast<uint8_t*>(block.data), count, offset, seed);
    return block;
}

struct GivenBlockCase {
    uint32_t flags;
    uint32_t before; // bytes written through WriteBuffered first
    uint32_t count;  // bytes of the block handed over
    bool takenOver;  // the block is the file's current buffer afterwards
    int32_t used;    // the current buffer's bytes afterwards, -1: none
};

// A block is taken over as it stands when the file has no partly filled
// buffer; otherwise its bytes are copied. Either way the caller's block is
// empty afterwards and the file holds the data in order.
TEST_F(WriteBehind, AGivenBlockIsTakenOverUnlessABufferIsPartlyFilled) {
    const GivenBlockCase cases[] = {
        {kDirect, 0, kBufferSize, true, 0},        // written at once, kept
        {kDirect, 0, kMiB, true, int32_t(kMiB)},   // the current buffer
        {kBehind, 0, kMiB, true, int32_t(kMiB)},   // the current buffer
        {kBehind, 0, kBufferSize, false, -1},      // queued as it stands
        {kDirect, 5000, kBufferSize, false, 5000}, // copied; the rest stays
        {kBehind, 5000, kMiB, false, 5000 + int32_t(kMiB)},
        {kDirect, kBufferSize, kMiB, true, int32_t(kMiB)}, // an empty kept buffer
        {kBehind, 0, 0, false, -1},
    };
    for (const GivenBlockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.before << " " << c.count);
        ScratchFile scratch("given");
        TFileAccess file;
        ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Create, c.flags));
        const std::vector<uint8_t> first = PatternData(c.before, 0, 8);
        WriteBuffered(file, first.data(), static_cast<int32_t>(c.before));
        PoolBlock block = PatternBlock(c.count, c.before, 8);
        void* const data = block.data;
        WriteBufferedBlock(file, block, static_cast<int32_t>(c.count));
        EXPECT_EQ(block.data, nullptr);
        EXPECT_EQ(block.size, 0u);
        TFileWriteBuffer* current = file.currentWriteBuffer;
        EXPECT_EQ(current ? current->used : -1, c.used);
        EXPECT_EQ(current && current->block.data == data, c.takenOver);
        EXPECT_EQ(current ? current->block.size : kBufferSize, kBufferSize);
        file.Close();
        ExpectFileHoldsPattern(scratch, c.before + c.count, 8);
    }
}

TEST_F(WriteBehind, AFullBufferIsQueuedAndLeavesTheFileWithoutOne) {
    ScratchFile scratch("behind");
    TFileAccess file;
    ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Create, kBehind));
    const std::vector<uint8_t> data = PatternData(5 * kMiB, 0, 9);
    // Exactly one buffer's worth: it is queued within this call, and the next write has to start a
    // new buffer.
    WriteBuffered(file, data.data(), static_cast<int32_t>(kBufferSize));
    EXPECT_EQ(file.currentWriteBuffer, nullptr);
    WriteBuffered(file, data.data() + kBufferSize, static_cast<int32_t>(kMiB));
    ASSERT_NE(file.currentWriteBuffer, nullptr);
    EXPECT_EQ(file.currentWriteBuffer->used, static_cast<int32_t>(kMiB));
    // Hands over the partly filled buffer and waits for both, hence no pending writes afterwards.
    file.Close();
    EXPECT_EQ(file.pendingWrites, 0);
    ExpectFileHoldsPattern(scratch, 5 * kMiB, 9);
}

// Writes `total` bytes of the pattern to one file from a thread of its own. The file is only
// borrowed and must outlive the thread.
class Producer : public TThread {
public:
    Producer(TFileAccess* file, uint32_t total, uint32_t seed)
        : TThread("Producer"), file_(file), total_(total), seed_(seed) {}

    uint32_t Run() override {
        // Four chunks are 16400 bytes more than a 4 MiB buffer, so the fourth is split between two
        // buffers.
        constexpr uint32_t kChunk = kMiB + 4100; // crosses buffer boundaries
        std::vector<uint8_t> chunk(kChunk);
        try {
            for (uint32_t offset = 0; offset < total_; offset += kChunk) {
                // The last chunk is cut to what remains: for 128 MiB, 527876 bytes after 127 full
                // chunks.
                const uint32_t n = total_ - offset < kChunk ? total_ - offset : kChunk;
                FillPattern(chunk.data(), n, offset, seed_);
                WriteBuffered(*file_, chunk.data(), static_cast<int32_t>(n));
            }
            WriteBuffered(*file_, nullptr, 0);
            // Reached only if no write threw. An exception must not leave the thread, so it is
            // swallowed below and shows as false here.
            finished = true;
        } catch (...) {
        }
        return 0;
    }

    bool finished = false;

private:
    TFileAccess* file_;
    uint32_t total_;
    uint32_t seed_;
};

TEST_F(WriteBehind, TwoProducersWrite256MiBIntoTwoFilesThatReadBackByteForByte) {
    constexpr uint32_t kEach = 128 * kMiB;
    ScratchFile firstScratch("producer1"), secondScratch("producer2");
    TFileAccess first, second;
    ASSERT_TRUE(first.Open(firstScratch.Name(), FileOpenMode::Create, kBehind));
    ASSERT_TRUE(second.Open(secondScratch.Name(), FileOpenMode::Create, kBehind));
    {
        // Different seeds make a buffer that lands in the wrong file show up as a mismatch.
        Producer one(&first, kEach, 1), two(&second, kEach, 2);
        ASSERT_TRUE(one.Start());
        ASSERT_TRUE(two.Start());
        ASSERT_TRUE(one.Join());
        ASSERT_TRUE(two.Join());
        // Read only after Join, so the flag needs no lock.
        EXPECT_TRUE(one.finished);
        EXPECT_TRUE(two.finished);
    }
    first.Close();
    second.Close();
    ExpectFileHoldsPattern(firstScratch, kEach, 1);
    ExpectFileHoldsPattern(secondScratch, kEach, 2);
}

// The full device's buffers fail; the other file's, queued in between, are
// all written.
TEST_F(WriteBehind, ABackgroundFailureMarksOnlyItsFileAndLaterWritesReportAFullDisk) {
    ScratchFile scratch("survivor");
    TFileAccess full, survivor;
    ASSERT_TRUE(full.Open(TFileName(kFullDevice), FileOpenMode::ReadWrite, kBehind));
    ASSERT_TRUE(survivor.Open(scratch.Name(), FileOpenMode::Create, kBehind));
    const std::vector<uint8_t> data = PatternData(2 * kBufferSize, 0, 4);
    for (uint32_t round = 0; round < 2; ++round) {
        try {
            WriteBuffered(full, data.data(), static_cast<int32_t>(kBufferSize));
        } catch (const TException&) {
            // the first buffer may have failed already
        }
        WriteBuffered(survivor, data.data() + round * kBufferSize,
                      static_cast<int32_t>(kBufferSize));
    }
    full.idleEvent.Wait();
    EXPECT_EQ(full.pendingWrites, TFileAccess::kFailedWrites);
    try {
        WriteBuffered(full, data.data(), 1);
        ADD_FAILURE() << "no report";
    } catch (const TException& report) {
        EXPECT_EQ(report.Code(), 112);
        ASSERT_NE(report.Message(), nullptr);
        EXPECT_EQ(std::string(report.Message()->Text()).rfind("There is not enough disk space", 0),
                  0u);
    }
    EXPECT_EQ(full.currentWriteBuffer, nullptr);
    // A block handed to the failed file goes back to the pool with the report.
    PoolBlock block = PatternBlock(kBufferSize, 0, 4);
    EXPECT_THROW(WriteBufferedBlock(full, block, static_cast<int32_t>(kBufferSize)), TException);
    EXPECT_EQ(block.data, nullptr);
    survivor.Close();
    ExpectFileHoldsPattern(scratch, 2 * kBufferSize, 4);
}

// The last buffer is handed over by the close itself and fails after it:
// the close reports the loss instead of passing for a success.
TEST_F(WriteBehind, ACloseReportsABufferThatFailedAfterItWasHandedOver) {
    TFileAccess full;
    ASSERT_TRUE(full.Open(TFileName(kFullDevice), FileOpenMode::ReadWrite, kBehind));
    const std::vector<uint8_t> data = PatternData(100, 0, 3);
    // Far less than a buffer, so it stays in memory and nothing can fail before the close.
    WriteBuffered(full, data.data(), 100);
    try {
        full.Close();
        ADD_FAILURE() << "no report";
    } catch (const TException& report) {
        EXPECT_EQ(report.Code(), 112);
    }
    // The close throws, yet the file must end up closed.
    EXPECT_FALSE(full.IsOpen());
}

// Buffers are queued before the thread starts and the writer is destroyed
// at once, or without its thread ever running: ending must not drop them.
TEST(TParallelWriter, EndingWritesEverythingStillQueued) {
    for (bool started : {true, false}) {
        SCOPED_TRACE(started);
        ScratchFile scratch("stopping");
        TFileAccess file;
        ASSERT_TRUE(file.Open(scratch.Name(), FileOpenMode::Create, kBehind));
        {
            TParallelWriter writer;
            for (uint32_t i = 0; i < 2; ++i) {
                auto* buffer = new TFileWriteBuffer(&file);
                FillPattern(static_cast<uint8_t*>(buffer->block.data), kBufferSize, i * kBufferSize,
                            6);
                buffer->used = static_cast<int32_t>(kBufferSize);
                ASSERT_TRUE(writer.QueueBuffer(buffer));
            }
            EXPECT_EQ(file.pendingWrites, 2);
            EXPECT_EQ(file.idleEvent.state, 0);
            if (started) {
                ASSERT_TRUE(writer.Start());
            }
        }
        EXPECT_EQ(file.pendingWrites, 0);
        EXPECT_EQ(file.idleEvent.state, 1);
        file.Close();
        ExpectFileHoldsPattern(scratch, 2 * kBufferSize, 6);
    }
}

} // namespace
