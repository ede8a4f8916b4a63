/*
 * Checks how the pool rounds requests, caches returned buffers and reports refusal. The tests take
 * blocks, return them and read the cached count of each bucket to see where a buffer went. Each
 * pool is local to its test or case, so its counts start from nothing.
 */
#include "framework/memory/large_buffer_pool.h"
#include "framework/threads/exception.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t kMiB = 1024 * 1024;

// One request size with the block size and the bucket expected for it.
struct BucketCase {
    uint32_t asked;
    uint32_t given;
    int32_t bucket; // where the returned buffer is cached, or none
};

// A request of 65537 bytes gets 98304 and is cached in bucket 9. Past 512 KiB a block has exactly
// the size asked for and is not kept, save for one of exactly 4 MiB, which goes to bucket 16.
TEST(LargeBufferPool, RequestsAreServedByTheFirstBucketThatFitsExceptBetween512KiBAnd4MiB) {
    const BucketCase cases[] = {
        {1, 4096, 0},
        {4096, 4096, 0},
        {4097, 8192, 1},
        {65537, 98304, 9},
        {524288, 524288, 15},
        {524289, 524289, LargeBufferPool::kNoBucket},
        {600000, 600000, LargeBufferPool::kNoBucket},
        {4 * kMiB - 1, 4 * kMiB - 1, LargeBufferPool::kNoBucket},
        {4 * kMiB, 4 * kMiB, 16},
        {4 * kMiB + 1, 4 * kMiB + 1, LargeBufferPool::kNoBucket},
    };
    for (const BucketCase& c : cases) {
        SCOPED_TRACE(c.asked);
        LargeBufferPool pool;
        PoolBlock block = pool.TakeBlock(c.asked, false);
        ASSERT_NE(block.data, nullptr);
        EXPECT_EQ(block.size, c.given);
        std::memset(block.data, 0xA5, block.size); // the whole size is usable
        pool.ReturnBlock(block);
        // Returning a block also clears the caller's copy, so the stale pointer can't be used or
        // returned again through it.
        EXPECT_EQ(block.data, nullptr);
        EXPECT_EQ(block.size, 0u);
        int32_t cached = 0;
        for (int32_t bucket = 0; bucket < LargeBufferPool::kBucketCount; ++bucket) {
            cached += pool.CachedCount(bucket);
            if (bucket == c.bucket) {
                EXPECT_EQ(pool.CachedCount(bucket), 1);
            }
        }
        // Together with the check of the expected bucket, the total proves that the buffer was not
        // cached anywhere else.
        EXPECT_EQ(cached, c.bucket == LargeBufferPool::kNoBucket ? 0 : 1);
    }
}

TEST(LargeBufferPool, AReturnedBufferIsTakenAgainMostRecentFirst) {
    LargeBufferPool pool;
    PoolBlock big = pool.TakeBlock(4 * kMiB, true);
    void* bigData = big.data;
    pool.ReturnBlock(big);
    // The returned PoolBlock is dropped here, but its address equals bigData. The spare block
    // below is rebuilt from that address to give the buffer back.
    EXPECT_EQ(pool.TakeBlock(4 * kMiB, true).data, bigData);

    PoolBlock a = pool.TakeBlock(20000, false);
    PoolBlock b = pool.TakeBlock(20000, false);
    void* aData = a.data;
    void* bData = b.data;
    // Returning a before b leaves b the most recent, so the next two requests get b and then a.
    pool.ReturnBlock(a);
    pool.ReturnBlock(b);
    PoolBlock again = pool.TakeBlock(20000, false);
    PoolBlock last = pool.TakeBlock(20000, false);
    EXPECT_EQ(again.data, bData);
    EXPECT_EQ(last.data, aData);
    EXPECT_EQ(pool.CachedCount(LargeBufferPool::BucketFor(20000)), 0);
    PoolBlock spare{bigData, 4 * kMiB};
    pool.ReturnBlock(spare);
    pool.ReturnBlock(again);
    pool.ReturnBlock(last);
}

TEST(LargeBufferPool, ReturningAnEmptyBlockChangesNothing) {
    LargeBufferPool pool;
    // The size is deliberately not zero, to show that returning a block without data still resets
    // its size.
    PoolBlock empty{nullptr, 8192};
    pool.ReturnBlock(empty);
    EXPECT_EQ(empty.size, 0u);
    for (int32_t bucket = 0; bucket < LargeBufferPool::kBucketCount; ++bucket)
        EXPECT_EQ(pool.CachedCount(bucket), 0);
}

TEST(LargeBufferPool, ReleaseCachedEmptiesEveryBucket) {
    LargeBufferPool pool;
    // These three sizes land in buckets 0, 9 and 16, so both small and large buffers have to be
    // released.
    for (uint32_t size : {1u, 70000u, 4 * kMiB}) {
        PoolBlock block = pool.TakeBlock(size, false);
        pool.ReturnBlock(block);
    }
    pool.ReleaseCached();
    for (int32_t bucket = 0; bucket < LargeBufferPool::kBucketCount; ++bucket)
        EXPECT_EQ(pool.CachedCount(bucket), 0);
}

// More than the 32-bit address space can give in one piece.
TEST(LargeBufferPool, ARefusedBufferIsEmptyOrWithTheFlagOutOfMemory) {
    constexpr uint32_t kImpossible = 0xF0000000u;
    LargeBufferPool pool;
    PoolBlock block = pool.TakeBlock(kImpossible, false);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.size, 0u);
    try {
        // With the second argument true the same refusal throws, so FAIL is reached only if the
        // call returns.
        pool.TakeBlock(kImpossible, true);
        FAIL() << "no report";
    } catch (const TException& report) {
        ASSERT_NE(report.Message(), nullptr);
        EXPECT_STREQ(report.Message()->Text(), "Out of memory");
        EXPECT_EQ(report.Code(), 0);
    }
}

} // namespace
