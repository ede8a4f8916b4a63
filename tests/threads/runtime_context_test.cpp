/*
 * Checks how the runtime context is built, taken down and rolled back when one of its members
 * cannot be made. The fixture stops the process-wide context before a test and starts it again
 * afterwards, so a test begins without one and can run its own. That own context hands out a
 * reader and a writer whose destructors note, in a witness kept by the context, when they went and
 * how many buffers the pool still cached. Further tests cover the process-wide accessors without a
 * context and the locale that start-up sets.
 */
#include "framework/threads/runtime_context.h"

#include "framework/files/parallel_reader.h"
#include "framework/files/parallel_writer.h"
#include "framework/memory/large_buffer_pool.h"
#include "framework/threads/exception.h"
#include "framework/threads/quiet_threads.h"
#include "framework/threads/thread_context.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <vector>

namespace {

// Asks the pool itself, so the pool must still be alive, even when a destructor below makes the
// call.
int32_t CachedBuffers(LargeBufferPool& pool) {
    int32_t cached = 0;
    for (int32_t bucket = 0; bucket < LargeBufferPool::kBucketCount; ++bucket)
        cached += pool.CachedCount(bucket);
    return cached;
}

// What the context's members saw of the pool when they were destroyed.
struct Witness {
    LargeBufferPool* pool = nullptr;
    std::vector<const char*> destroyed;
    // No count can be -1, so a destructor that never ran is told apart from one that saw an empty
    // pool.
    int32_t cachedWhenWriterWent = -1;
    int32_t cachedWhenReaderWent = -1;
};

class WitnessedReader : public TParallelReader {
public:
    explicit WitnessedReader(Witness* witness) : witness_(witness) {}
    ~WitnessedReader() override {
        witness_->destroyed.push_back("reader");
        witness_->cachedWhenReaderWent = CachedBuffers(*witness_->pool);
    }

private:
    Witness* witness_;
};

class WitnessedWriter : public TParallelWriter {
public:
    explicit WitnessedWriter(Witness* witness) : witness_(witness) {}
    ~WitnessedWriter() override {
        witness_->destroyed.push_back("writer");
        witness_->cachedWhenWriterWent = CachedBuffers(*witness_->pool);
    }

private:
    Witness* witness_;
};

class WitnessedContext : public TRuntimeContext {
public:
    explicit WitnessedContext(bool writerFails) : writerFails_(writerFails) {}
    // Must happen here: the reader's and writer's destructors write to `witness`, which is gone by
    // the time the base destructor runs. After a test that tore down explicitly this is a second
    // call.
    ~WitnessedContext() override { TearDown(); }

    Witness witness;

protected:
    TParallelReader* MakeReader() override {
        // The reader is made before the writer, so the pool is noted here in time for both
        // destructors, also when the writer fails.
        witness.pool = Pool();
        return new WitnessedReader(&witness);
    }
    TParallelWriter* MakeWriter() override {
        // Throws before anything is allocated, so the reader is the one member left to undo.
        if (writerFails_)
            throw TException("writer refused", 8);
        return new WitnessedWriter(&witness);
    }

private:
    bool writerFails_;
};

// The process-wide context makes way for the test's own and comes back
// afterwards, as start-up builds it.
class RuntimeContext : public ::testing::Test {
protected:
    void SetUp() override { StopRuntimeContext(); }
    void TearDown() override { StartRuntimeContext(); }
};

TEST_F(RuntimeContext, AfterStartUpTheThreadHasItsContextThePoolIsEmptyAndNoThreadIsQuiet) {
    StartRuntimeContext();
    TRuntimeContext& context = ProcessRuntimeContext();
    ASSERT_TRUE(context.IsRunning());
    EXPECT_NE(CurrentThreadContext(), nullptr);
    EXPECT_EQ(&ProcessBufferPool(), context.Pool());
    EXPECT_EQ(CachedBuffers(ProcessBufferPool()), 0);
    EXPECT_FALSE(ProcessReader().HasThread());
    EXPECT_FALSE(ProcessWriter().HasThread());
    EXPECT_FALSE(IsCallingThreadQuiet());
    EXPECT_TRUE(AddQuietThread(12345)) << "the list exists";
    // Takes the id out again so that the process-wide list does not keep it after the test.
    RemoveQuietThread(12345);
}

TEST_F(RuntimeContext, TeardownGivesEveryCachedBufferBackBeforeTheWriterAndReaderGo) {
    WitnessedContext context(false);
    context.StartUp();
    ASSERT_TRUE(context.IsRunning());
    std::vector<PoolBlock> blocks;
    // All four blocks are taken before the first goes back. Returning the first 4096 block early
    // could let the second request reuse it, and the count below would be 3 instead of 4.
    for (uint32_t size : {4096u, 4096u, 200000u, 4194304u})
        blocks.push_back(context.Pool()->TakeBlock(size, false));
    for (PoolBlock& block : blocks)
        context.Pool()->ReturnBlock(block);
    EXPECT_EQ(CachedBuffers(*context.Pool()), 4);
    context.TearDown();
    EXPECT_EQ(context.witness.destroyed, (std::vector<const char*>{"writer", "reader"}));
    EXPECT_EQ(context.witness.cachedWhenWriterWent, 0);
    EXPECT_EQ(context.witness.cachedWhenReaderWent, 0);
    EXPECT_FALSE(context.IsRunning());
    EXPECT_EQ(CurrentThreadContext(), nullptr);
    EXPECT_FALSE(AddQuietThread(12345)) << "the list is gone";
}

TEST_F(RuntimeContext, AWriterThatCannotBeBuiltUndoesTheReaderThePoolAndTheSlot) {
    WitnessedContext context(true);
    try {
        context.StartUp();
        // Reached if StartUp swallows the exception; it has to undo its work and still let the
        // caller see the failure.
        ADD_FAILURE() << "the exception must go on";
    } catch (const TException& report) {
        EXPECT_EQ(report.Code(), 8);
    }
    EXPECT_EQ(context.witness.destroyed, (std::vector<const char*>{"reader"}));
    EXPECT_FALSE(context.IsRunning());
    EXPECT_EQ(context.Pool(), nullptr);
    EXPECT_EQ(context.Reader(), nullptr);
    EXPECT_EQ(context.Writer(), nullptr);
    EXPECT_EQ(CurrentThreadContext(), nullptr);
    EXPECT_FALSE(AddQuietThread(12345)) << "no list was made";
}

TEST_F(RuntimeContext, WithoutAContextItsMembersAreReportedMissing) {
    EXPECT_THROW(ProcessBufferPool(), TException);
    EXPECT_THROW(ProcessReader(), TException);
    EXPECT_THROW(ProcessWriter(), TException);
}

TEST_F(RuntimeContext, WithoutAContextBlocksOfRequestsAndBuffersGoStraightBack) {
    LargeBufferPool pool;
    auto* request = new TReadRequest;
    request->block = pool.TakeBlock(8192, false);
    ASSERT_NE(request->block.data, nullptr);
    // The request owns its block, so deleting it has to dispose of the block even with no process
    // pool to take it. The local pool's count of 0 below shows that the block was not cached there
    // either.
    EXPECT_NO_THROW(delete request);
    PoolBlock block = pool.TakeBlock(4096, false);
    ReturnToProcessPool(block);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(CachedBuffers(pool), 0);
}

// The test program runs in a user locale that writes a decimal comma
// (tests.cmake); start-up takes it for everything but numbers.
TEST_F(RuntimeContext, StartUpSetsTheUsersLocaleWithNumbersInC) {
    // Starting from "C" gives the check on LC_CTYPE its meaning: a different name afterwards can
    // only come from start-up.
    std::setlocale(LC_ALL, "C");
    StartRuntimeContext();
    EXPECT_STRNE(std::setlocale(LC_CTYPE, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

} // namespace
