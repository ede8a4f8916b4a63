#pragma once
// LargeBufferPool: I/O buffers of 4 KiB to 4 MiB, taken as whole committed
// pages from the system instead of the heaps. A buffer given back whose size
// is one of the 17 bucket sizes is kept in its bucket for the next request of
// that size, most recently returned first; any other goes back at once.
// Cached buffers stay until ReleaseCached or the pool's end.

#include "framework/objects/slot_sequence.h"
#include "framework/threads/multithreaded_object.h"

#include <cstdint>

// A buffer and its size in bytes; empty: null and 0.
struct PoolBlock {
    void* data = nullptr;
    uint32_t size = 0;
};

class LargeBufferPool {
public:
    static constexpr int32_t kBucketCount = 17;
    static constexpr int32_t kNoBucket = -1;

    LargeBufferPool() = default;
    ~LargeBufferPool();

    LargeBufferPool(const LargeBufferPool&) = delete;
    LargeBufferPool& operator=(const LargeBufferPool&) = delete;

    // A buffer of at least `size` bytes (the bucket size when one fits), or
    // an empty block when the system has none. With `reportFailure` the
    // process new handler runs before the empty block is returned; the
    // framework's handler raises "Out of memory" instead.
    PoolBlock TakeBlock(uint32_t size, bool reportFailure);
    // Caches or releases the buffer; the block becomes empty.
    void ReturnBlock(PoolBlock& block);
    // Gives every cached buffer back to the system.
    void ReleaseCached();

    int32_t CachedCount(int32_t bucket);

    static uint32_t BucketSize(int32_t bucket);
    // The bucket that serves a request of `size` bytes, or kNoBucket: sizes
    // above 512 KiB are served by the 4 MiB bucket only when they are exactly
    // 4 MiB.
    static int32_t BucketFor(uint32_t size);
    // The bucket whose size is exactly `size`, or kNoBucket.
    static int32_t BucketOfSize(uint32_t size);

private:
    struct Bucket {
        TSlotSequence cache{17, 17};
    };

    TMultithreadedObject lock_;
    Bucket buckets_[kBucketCount];
};
