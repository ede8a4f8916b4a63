/*
 * Puts requests through a read-ahead reader and checks where each one ends: on the ready list with
 * a filled block, on the spare list when nothing could be read, or on no list when it was
 * withdrawn in time. One test starts the worker thread and polls for its results. The others leave
 * the thread unstarted and call ServeOne themselves, so that the lists can be examined between two
 * steps. All of them read one pattern file written once for the suite, each through a handle of
 * its own.
 */
#include "framework/files/file_access.h"
#include "framework/files/parallel_reader.h"
#include "framework/platform/clock.h"
#include "framework/threads/runtime_context.h"
#include "framework/threads/scoped_lock.h"

#include "files/scratch_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using platform::FileOpenMode;

constexpr uint32_t kMiB = 1024 * 1024;
constexpr uint32_t kSeed = 21;

// A file of `size` bytes of the pattern, written once for the whole suite.
class ReadAhead : public ::testing::Test {
protected:
    // A multiple of the 4 MiB block that the setup writes, so its loop ends exactly at this size.
    static constexpr uint32_t kFileSize = 64 * kMiB;

    static void SetUpTestSuite() {
        scratch_ = new ScratchFile("read_ahead");
        TFileAccess file;
        ASSERT_TRUE(file.Open(scratch_->Name(), FileOpenMode::Create, 0));
        std::vector<uint8_t> block(4 * kMiB);
        for (uint32_t offset = 0; offset < kFileSize; offset += 4 * kMiB) {
            FillPattern(block.data(), 4 * kMiB, offset, kSeed);
            Write(file, block.data(), 4 * kMiB, false);
        }
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(file_.Open(scratch_->Name(), FileOpenMode::Read, 0)); }

    // Takes the list's own lock for the count, because a running worker may change the list
    // meanwhile.
    static int32_t Count(TLockedList& list) {
        TScopedLock<TMultithreadedObject> locked(list.lock);
        return list.list.Count();
    }

    static ScratchFile* scratch_;
    TFileAccess file_;
};

ScratchFile* ReadAhead::scratch_ = nullptr;

// What one request asks for and how much it should get; its index in the vector is also its tag.
// Obtaining less than the count, but not 0, means a short read.
struct Outcome {
    int64_t offset;
    int32_t count;
    int32_t obtained; // 0: ends on the spare list
};

// Requests in and out of order, one that ends inside the file's last bytes
// and two at or past its end, served by the running worker.
TEST_F(ReadAhead, TheRunningWorkerServesEveryRequestInOrOutOfOrder) {
    std::vector<Outcome> outcomes;
    constexpr uint32_t kPieces = kFileSize / kMiB;
    for (uint32_t i = 0; i < kPieces; ++i)
        outcomes.push_back(
            {int64_t{i} * kMiB, static_cast<int32_t>(kMiB), static_cast<int32_t>(kMiB)});
    // Pieces 0 to 31 stay in file order and 32 to 63 are mixed. The generator's fixed seed keeps a
    // failure repeatable.
    std::shuffle(outcomes.begin() + kPieces / 2, outcomes.end(), std::mt19937(5));
    // Only 1000 bytes are left here, so a request for 4096 comes back ready with a count of 1000
    // and marked as short.
    outcomes.push_back({kFileSize - 1000, 4096, 1000});
    outcomes.push_back({kFileSize, 4096, 0});
    outcomes.push_back({kFileSize + kMiB, 65536, 0});
    // Neither the offset nor the length is a round number, and the range lies inside the first
    // piece, which is requested separately.
    outcomes.push_back({12345, 600000, 600000});

    TParallelReader reader;
    ASSERT_TRUE(reader.Start());
    // Taken before the first Submit, so no request can be served earlier than this tick.
    const uint32_t start = platform::TickCount();
    for (uint32_t tag = 0; tag < outcomes.size(); ++tag)
        reader.Submit(new TReadRequest, &file_, outcomes[tag].offset, outcomes[tag].count, tag);

    // Keyed by tag, since the order of arrival says nothing about the expected result. The map
    // owns the requests taken from the ready list.
    std::map<uint32_t, std::unique_ptr<TReadRequest>> ready;
    int32_t spare = 0;
    // Ends when all 68 requests are back, or after 60000 rounds of at least about a millisecond,
    // so that a stuck worker fails the test instead of hanging it.
    for (uint32_t waited = 0; ready.size() + spare < outcomes.size() && waited < 60000; ++waited) {
        while (TReadRequest* request = reader.TakeReady())
            ready[request->tag].reset(request);
        // A spare request has been reset and holds neither block nor file. It is only counted
        // here, not matched to its outcome.
        while (TReadRequest* request = reader.TakeSpare()) {
            EXPECT_EQ(request->state, TReadRequest::kReset);
            EXPECT_EQ(request->count, 0);
            EXPECT_EQ(request->block.data, nullptr);
            EXPECT_EQ(request->file, nullptr);
            delete request;
            ++spare;
        }
        platform::SleepMilliseconds(1);
    }
    const uint32_t end = platform::TickCount();

    int32_t expectedSpare = 0;
    for (uint32_t tag = 0; tag < outcomes.size(); ++tag) {
        const Outcome& expected = outcomes[tag];
        SCOPED_TRACE(expected.offset);
        if (expected.obtained == 0) {
            ++expectedSpare;
            EXPECT_EQ(ready.count(tag), 0u);
            continue;
        }
        ASSERT_EQ(ready.count(tag), 1u);
        const TReadRequest& request = *ready[tag];
        EXPECT_EQ(request.state, TReadRequest::kReady);
        EXPECT_EQ(request.count, expected.obtained);
        EXPECT_EQ(request.shortRead, expected.obtained < expected.count ? 1 : 0);
        // The block may be larger than the request, as block sizes are rounded up.
        EXPECT_GE(request.block.size, static_cast<uint32_t>(expected.count));
        EXPECT_EQ(FirstPatternMismatch(static_cast<const uint8_t*>(request.block.data),
                                       static_cast<uint32_t>(request.count),
                                       static_cast<uint64_t>(expected.offset), kSeed),
                  -1);
        // The due time is the tick of serving plus the keep time. Serving happened between start
        // and end, which gives the lower and the upper bound.
        EXPECT_GE(request.due - start, TReadRequest::kDefaultKeepTime);
        EXPECT_LE(request.due - start, end - start + TReadRequest::kDefaultKeepTime);
    }
    EXPECT_EQ(spare, expectedSpare);
}

// The serve steps below run on the test's thread, one at a time.
TEST_F(ReadAhead, AWithdrawnRequestLeavesThePendingListUnserved) {
    TParallelReader reader;
    // Lives on the stack and is destroyed before the reader, so no list may still hold it at the
    // end of the test.
    TReadRequest request;
    reader.Submit(&request, &file_, 0, 4096, 1);
    EXPECT_EQ(reader.WorkEvent().state, 1);
    TParallelReader::Withdraw(&request, file_);
    // True although nothing was read: the call did remove the withdrawn entry from the pending
    // list.
    EXPECT_TRUE(reader.ServeOne());
    EXPECT_EQ(Count(reader.PendingList()), 0);
    EXPECT_EQ(Count(reader.ReadyList()), 0);
    EXPECT_EQ(Count(reader.SpareList()), 0);
    EXPECT_EQ(request.block.data, nullptr);

    EXPECT_FALSE(reader.ServeOne()) << "nothing pending";
    EXPECT_EQ(reader.WorkEvent().state, 0);
}

// Withdrawing comes too late for a request served already: it stays where
// the worker put it, even when that reset it to no file.
TEST_F(ReadAhead, AWithdrawalAfterTheServeLeavesTheRequestAsServed) {
    TParallelReader reader;
    reader.Submit(new TReadRequest, &file_, 0, 4096, 5);
    reader.Submit(new TReadRequest, &file_, int64_t{kFileSize}, 4096, 6);
    EXPECT_TRUE(reader.ServeOne());
    EXPECT_TRUE(reader.ServeOne());
    // Taking a request off a list hands it to the test, which has to delete it.
    std::unique_ptr<TReadRequest> ready(reader.TakeReady());
    std::unique_ptr<TReadRequest> spare(reader.TakeSpare());
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(spare, nullptr);
    TParallelReader::Withdraw(ready.get(), file_);
    TParallelReader::Withdraw(spare.get(), file_);
    EXPECT_EQ(ready->state, TReadRequest::kReady);
    EXPECT_EQ(ready->count, 4096);
    EXPECT_EQ(spare->state, TReadRequest::kReset);
    EXPECT_EQ(spare->file, nullptr);
}

// Without the check the read would serve data from wherever the file stood.
TEST_F(ReadAhead, ARequestWhoseSeekFailsEndsOnTheSpareList) {
    TParallelReader reader;
    // A position before the start of the file cannot be sought.
    reader.Submit(new TReadRequest, &file_, -4096, 4096, 2);
    EXPECT_TRUE(reader.ServeOne());
    EXPECT_EQ(Count(reader.ReadyList()), 0);
    std::unique_ptr<TReadRequest> request(reader.TakeSpare());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->state, TReadRequest::kReset);
    EXPECT_EQ(request->block.data, nullptr);
}

TEST_F(ReadAhead, ARequestWhoseReadFailsEndsOnTheSpareList) {
    // Declared before the reader, so that it outlives the request pointing to it.
    TFileAccess unreadable;
    ASSERT_TRUE(unreadable.Open(scratch_->Name(), FileOpenMode::Read, TFileAccess::kMediaHandle));
    unreadable.flags = 0; // a media handle taken for a file handle cannot be read
    TParallelReader reader;
    reader.Submit(new TReadRequest, &unreadable, 0, 4096, 3);
    EXPECT_TRUE(reader.ServeOne());
    // The flags have to describe the handle's real kind again before the file is closed.
    unreadable.flags = TFileAccess::kMediaHandle;
    EXPECT_EQ(Count(reader.ReadyList()), 0);
    EXPECT_EQ(Count(reader.SpareList()), 1);
}

TEST_F(ReadAhead, AReadyRequestKeepsABlockOfItsOwnFromTheProcessPool) {
    TParallelReader reader;
    reader.Submit(new TReadRequest, &file_, 0, 5000, 4);
    EXPECT_TRUE(reader.ServeOne());
    std::unique_ptr<TReadRequest> request(reader.TakeReady());
    ASSERT_NE(request, nullptr);
    // 5000 bytes are served in a block of 8192. The read still isn't short, because the count is
    // compared with the request and not with the block.
    EXPECT_EQ(request->block.size, 8192u);
    EXPECT_EQ(request->count, 5000);
    EXPECT_EQ(request->shortRead, 0);
    const int32_t bucket = LargeBufferPool::BucketFor(5000);
    // Read after the serve and just before the request is destroyed, so the difference of one
    // comes from this block alone.
    const int32_t cached = ProcessBufferPool().CachedCount(bucket);
    request.reset();
    EXPECT_EQ(ProcessBufferPool().CachedCount(bucket), cached + 1) << "the block went back";
}

} // namespace
