/*
 * Hands out buffers as whole committed pages and keeps returned ones for reuse, one cache per
 * bucket size. A request is rounded up to a bucket and served from that bucket's cache, or by the
 * platform when the cache is empty or no bucket fits; a return finds its bucket by exact size. One
 * lock guards the caches, and it is not held while new pages are allocated.
 */
#include "framework/memory/large_buffer_pool.h"

#include "framework/platform/committed_pages.h"
#include "framework/threads/scoped_lock.h"

#include <new>

namespace {

constexpr uint32_t kKiB = 1024;

constexpr uint32_t kBucketSizes[LargeBufferPool::kBucketCount] = {
    4 * kKiB,   8 * kKiB,   12 * kKiB,  16 * kKiB,  20 * kKiB,  24 * kKiB,
    28 * kKiB,  32 * kKiB,  64 * kKiB,  96 * kKiB,  128 * kKiB, 160 * kKiB,
    192 * kKiB, 224 * kKiB, 256 * kKiB, 512 * kKiB, 4096 * kKiB};

// Strict order also rules out equal sizes, so a size belongs to one bucket at most.
constexpr bool Ascending() {
    for (int32_t i = 1; i < LargeBufferPool::kBucketCount; ++i)
        if (kBucketSizes[i - 1] >= kBucketSizes[i])
            return false;
    return true;
}
static_assert(Ascending(), "buckets are found by the first size that fits");

constexpr int32_t kLargestBucket = LargeBufferPool::kBucketCount - 1;

} // namespace

uint32_t LargeBufferPool::BucketSize(int32_t bucket) {
    return kBucketSizes[bucket];
}

// A request of 5000 bytes passes over 4096 and gets bucket 1 (8 KiB); 0 bytes gets bucket 0.
int32_t LargeBufferPool::BucketFor(uint32_t size) {
    for (int32_t bucket = 0; bucket < kLargestBucket; ++bucket)
        if (size <= kBucketSizes[bucket])
            return bucket;
    return size == kBucketSizes[kLargestBucket] ? kLargestBucket : kNoBucket;
}

int32_t LargeBufferPool::BucketOfSize(uint32_t size) {
    // BucketFor rounds up, so 5000 bytes also yields bucket 1; the comparison refuses it because
    // the bucket holds 8192.
    const int32_t bucket = BucketFor(size);
    return bucket != kNoBucket && kBucketSizes[bucket] == size ? bucket : kNoBucket;
}

LargeBufferPool::~LargeBufferPool() {
    ReleaseCached();
}

PoolBlock LargeBufferPool::TakeBlock(uint32_t size, bool reportFailure) {
    const int32_t bucket = BucketFor(size);
    if (bucket != kNoBucket) {
        // The rounded size is what gets allocated and reported, so ReturnBlock can find the same
        // bucket again.
        size = kBucketSizes[bucket];
        TScopedLock<TMultithreadedObject> locked(lock_);
        TSlotSequence& cache = buckets_[bucket].cache;
        if (cache.Count() > 0) {
            void* data = cache.PointerAt<void>(cache.Count() - 1);
            cache.RemoveAt(cache.Count() - 1);
            return {data, size};
        }
    }
    // The lock's scope has ended, so neither the allocation nor the new handler runs under it.
    void* data = platform::AllocateCommittedPages(size);
    if (!data) {
        if (reportFailure)
            if (std::new_handler handler = std::get_new_handler())
                handler();
        return {};
    }
    return {data, size};
}

void LargeBufferPool::ReturnBlock(PoolBlock& block) {
    void* data = block.data;
    const uint32_t size = block.size;
    // Emptied before anything else, so returning the same PoolBlock again finds null and does
    // nothing.
    block = {};
    if (!data)
        return;
    const int32_t bucket = BucketOfSize(size);
    if (bucket != kNoBucket) {
        // A cache that cannot grow lets the buffer go back to the system.
        try {
            TScopedLock<TMultithreadedObject> locked(lock_);
            buckets_[bucket].cache.AppendPointer(data);
            return;
        } catch (...) {
        }
    }
    platform::ReleaseCommittedPages(data, size);
}

void LargeBufferPool::ReleaseCached() {
    TScopedLock<TMultithreadedObject> locked(lock_);
    for (int32_t bucket = 0; bucket < kBucketCount; ++bucket) {
        TSlotSequence& cache = buckets_[bucket].cache;
        // Pages go back first, while the sequence still holds their addresses.
        for (int32_t i = 0; i < cache.Count(); ++i)
            platform::ReleaseCommittedPages(cache.PointerAt<void>(i), kBucketSizes[bucket]);
        cache.Clear(true);
    }
}

int32_t LargeBufferPool::CachedCount(int32_t bucket) {
    TScopedLock<TMultithreadedObject> locked(lock_);
    return buckets_[bucket].cache.Count();
}
