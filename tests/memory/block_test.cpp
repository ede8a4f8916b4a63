#include "framework/memory/block.h"
#include "framework/memory/block_dispatch.h"
#include "framework/memory/processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <vector>

// Every primitive at every dispatch level against its plain definition: the
// destination area holds the source bytes (or zeros), and nothing outside it
// changes. Each count from 1 to 20000 is checked at an aligned and an
// unaligned placement; a sample of counts around the size thresholds is
// checked at every placement modulo 16.

namespace {

using Byte = unsigned char;

constexpr int32_t kLargest = 20000;
constexpr int32_t kMargin = 64;      // bytes checked on each side of an area
constexpr int32_t kFarShift = 20000; // largest distance between two areas
constexpr int32_t kSampleCounts[] = {1,    2,    3,    4,    5,     7,     8,     9,    15,
                                     16,   17,   31,   32,   33,    47,    63,    64,   65,
                                     79,   80,   81,   127,  128,   1000,  8191,  8192, 8193,
                                     8207, 8208, 8209, 8271, 12345, 16384, 19999, 20000};

// Runs the body once per dispatch level this processor can execute, with
// DispatchLevel set to it, once with the copies' string moves and once
// without (the string move runs on every processor, only more slowly on
// some); the start-up settings are restored afterwards.
template <class Body> void ForEachLevel(Body body) {
    const int32_t startUpLevel = DispatchLevel;
    const bool startUpStrings = BlockFastStrings;
    const ProcessorTraits traits = DescribeProcessor(ReadCpuid());
    for (int32_t level = 0; level < kDispatchLevels; ++level) {
        if (!ProcessorRunsLevel(traits, level))
            continue;
        for (const bool strings : {false, true}) {
            DispatchLevel = level;
            BlockFastStrings = strings;
            SCOPED_TRACE(testing::Message()
                         << "level " << level << (strings ? ", string moves" : ""));
            body();
            if (testing::Test::HasFatalFailure())
                break;
        }
        if (testing::Test::HasFatalFailure())
            break;
    }
    DispatchLevel = startUpLevel;
    BlockFastStrings = startUpStrings;
}

// A 64-byte aligned area with room for margins and far shifts, holding a
// pattern without zero bytes, and its pristine copy.
class Arena {
public:
    explicit Arena(int salt) : storage_(kSize + 64), pristine_(kSize) {
        const auto address = reinterpret_cast<uintptr_t>(storage_.data());
        base_ = storage_.data() + ((64 - address % 64) % 64);
        for (int32_t i = 0; i < kSize; ++i)
            pristine_[i] = static_cast<Byte>(1 + (i * 131 + salt * 29 + (i >> 8)) % 255);
        std::memcpy(base_, pristine_.data(), kSize);
    }

    // Position `offset` after the leading margin.
    Byte* At(int32_t offset) { return base_ + kMargin + offset; }
    const Byte* PristineAt(int32_t offset) const { return pristine_.data() + kMargin + offset; }

    // Puts [from, to) back to the pristine bytes.
    void Restore(int32_t from, int32_t to) {
        std::memcpy(At(from), PristineAt(from), static_cast<size_t>(to - from));
    }

    // True when [from, to) holds the pristine bytes.
    bool Untouched(int32_t from, int32_t to) const {
        return std::memcmp(base_ + kMargin + from, PristineAt(from),
                           static_cast<size_t>(to - from)) == 0;
    }

    bool WhollyUntouched() const { return std::memcmp(base_, pristine_.data(), kSize) == 0; }

private:
    static constexpr int32_t kSize = kMargin + 16 + kLargest + kFarShift + kMargin;
    std::vector<Byte> storage_;
    std::vector<Byte> pristine_;
    Byte* base_;
};

// BlockCopy from one arena to another; every area is restored after its check.
void CheckCopies(Arena& source, Arena& destination, int32_t sourceOffset, int32_t destinationOffset,
                 const std::vector<int32_t>& counts) {
    for (const int32_t n : counts) {
        void* result = BlockCopy(n, source.At(sourceOffset), destination.At(destinationOffset));
        ASSERT_EQ(result, destination.At(destinationOffset)) << n;
        ASSERT_EQ(std::memcmp(destination.At(destinationOffset), source.At(sourceOffset), n), 0)
            << "count " << n << " from +" << sourceOffset << " to +" << destinationOffset;
        ASSERT_TRUE(destination.Untouched(destinationOffset - kMargin, destinationOffset) &&
                    destination.Untouched(destinationOffset + n, destinationOffset + n + kMargin))
            << "count " << n << " wrote outside its area";
        destination.Restore(destinationOffset, destinationOffset + n);
    }
    EXPECT_TRUE(destination.WhollyUntouched());
    EXPECT_TRUE(source.WhollyUntouched());
}

// BlockMove within one arena from `sourceOffset` to `sourceOffset + shift`.
void CheckMoves(Arena& arena, int32_t sourceOffset, int32_t shift,
                const std::vector<int32_t>& counts) {
    const int32_t to = sourceOffset + shift;
    for (const int32_t n : counts) {
        void* result = BlockMove(n, arena.At(sourceOffset), arena.At(to));
        ASSERT_EQ(result, arena.At(to)) << n;
        ASSERT_EQ(std::memcmp(arena.At(to), arena.PristineAt(sourceOffset), n), 0)
            << "count " << n << " from +" << sourceOffset << " shifted by " << shift;
        const int32_t low = std::min(sourceOffset, to), high = std::max(sourceOffset, to) + n;
        ASSERT_TRUE(arena.Untouched(low - kMargin, to) && arena.Untouched(to + n, high + kMargin))
            << "count " << n << " shifted by " << shift << " wrote outside its area";
        arena.Restore(low, high);
    }
    EXPECT_TRUE(arena.WhollyUntouched());
}

void CheckZeros(Arena& arena, int32_t offset, const std::vector<int32_t>& counts) {
    static const std::vector<Byte> zeros(kLargest, 0);
    for (const int32_t n : counts) {
        BlockZero(arena.At(offset), n);
        ASSERT_EQ(std::memcmp(arena.At(offset), zeros.data(), n), 0)
            << "count " << n << " at +" << offset;
        ASSERT_TRUE(arena.Untouched(offset - kMargin, offset) &&
                    arena.Untouched(offset + n, offset + n + kMargin))
            << "count " << n << " wrote outside its area";
        arena.Restore(offset, offset + n);
    }
    EXPECT_TRUE(arena.WhollyUntouched());
}

std::vector<int32_t> EveryCount() {
    std::vector<int32_t> counts(kLargest);
    for (int32_t n = 1; n <= kLargest; ++n)
        counts[n - 1] = n;
    return counts;
}

const std::vector<int32_t> kEveryCount = EveryCount();
const std::vector<int32_t> kSample(std::begin(kSampleCounts), std::end(kSampleCounts));

TEST(BlockCopy, EveryCountAlignedAndUnaligned) {
    Arena source(1), destination(2);
    ForEachLevel([&] {
        CheckCopies(source, destination, 0, 0, kEveryCount);
        CheckCopies(source, destination, 5, 11, kEveryCount);
    });
}

void CheckSampleCopiesAtEveryPlacement() {
    Arena source(1), destination(2);
    ForEachLevel([&] {
        for (int32_t from = 0; from < 16; ++from)
            for (int32_t to = 0; to < 16; ++to)
                CheckCopies(source, destination, from, to, kSample);
    });
}

// Moves up and down by each distance from every placement modulo 16.
void CheckSampleMovesAtEveryPlacement(std::initializer_list<int32_t> distances) {
    Arena arena(3);
    ForEachLevel([&] {
        for (const int32_t distance : distances)
            for (int32_t from = 0; from < 16; ++from) {
                CheckMoves(arena, from, distance, kSample);
                CheckMoves(arena, from + distance, -distance, kSample);
            }
    });
}

TEST(BlockCopy, SampleCountsAtEveryPlacement) {
    CheckSampleCopiesAtEveryPlacement();
}

TEST(BlockMove, EveryCountOneByteUpAndDown) {
    Arena arena(3);
    ForEachLevel([&] {
        CheckMoves(arena, 1, 1, kEveryCount);
        CheckMoves(arena, 1, -1, kEveryCount);
    });
}

TEST(BlockMove, SampleCountsAtEveryPlacementAndDistance) {
    CheckSampleMovesAtEveryPlacement(
        {2, 3, 15, 16, 17, 31, 33, 64, 100, 4097, 8192, 9999, kFarShift});
}

// Makes every dispatched copy between areas that do not overlap store past
// the caches, for the life of the object.
class StreamingEverything {
public:
    StreamingEverything() : startUpThreshold_(BlockStreamFrom) { BlockStreamFrom = 0; }
    ~StreamingEverything() { BlockStreamFrom = startUpThreshold_; }

private:
    const uint32_t startUpThreshold_;
};

TEST(BlockCopy, StreamedSampleCountsAtEveryPlacement) {
    StreamingEverything streaming;
    CheckSampleCopiesAtEveryPlacement();
}

TEST(BlockMove, StreamedSampleCountsAtEveryPlacement) {
    StreamingEverything streaming;
    CheckSampleMovesAtEveryPlacement({1, 17, 8192, kFarShift});
}

TEST(BlockZero, EveryCountAlignedAndUnaligned) {
    Arena arena(4);
    ForEachLevel([&] {
        CheckZeros(arena, 0, kEveryCount);
        CheckZeros(arena, 7, kEveryCount);
    });
}

TEST(BlockZero, SampleCountsAtEveryPlacement) {
    Arena arena(4);
    ForEachLevel([&] {
        for (int32_t offset = 0; offset < 16; ++offset)
            CheckZeros(arena, offset, kSample);
    });
}

// Areas that fill their allocations exactly: with the address sanitizer, a
// routine that reads or writes even one byte outside them fails.
TEST(BlockPrimitives, StayInsideAreasThatFillTheirAllocations) {
    ForEachLevel([] {
        for (const int32_t n : kSampleCounts)
            for (int32_t shift = 0; shift < 16; ++shift) {
                std::vector<Byte> source(n), destination(shift + n), expected(shift + n, 0);
                for (int32_t i = 0; i < n; ++i)
                    source[i] = expected[shift + i] = static_cast<Byte>(i % 251 + 1);
                BlockCopy(n, source.data(), destination.data() + shift);
                ASSERT_EQ(destination, expected) << "copy of " << n << " to +" << shift;
                BlockZero(destination.data() + shift, n);
                ASSERT_EQ(destination, std::vector<Byte>(shift + n, 0)) << n;
                BlockMove(n, source.data(), destination.data() + shift);
                ASSERT_EQ(destination, expected) << "move of " << n << " to +" << shift;

                std::vector<Byte> overlapping(shift + n, 0);
                std::copy(source.begin(), source.end(), overlapping.begin());
                BlockMove(n, overlapping.data(), overlapping.data() + shift);
                ASSERT_TRUE(std::equal(source.begin(), source.end(), overlapping.begin() + shift))
                    << "move of " << n << " up by " << shift;
                BlockMove(n, overlapping.data() + shift, overlapping.data());
                ASSERT_TRUE(std::equal(source.begin(), source.end(), overlapping.begin()))
                    << "move of " << n << " down by " << shift;
            }
    });
}

// The plain definition of an overlapping move to a higher address: byte by
// byte from the top down.
TEST(BlockMove, TenThousandBytesOneUpMatchTopDownCopy) {
    std::vector<Byte> expected(10001), actual(10001);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = actual[i] = static_cast<Byte>(i * 7 + i / 251);
    for (size_t i = 10000; i > 0; --i)
        expected[i] = expected[i - 1];
    ForEachLevel([&] {
        std::vector<Byte> work = actual;
        BlockMove(10000, work.data(), work.data() + 1);
        EXPECT_EQ(work, expected);
    });
}

TEST(BlockPrimitives, NonPositiveCountsAndNullDestinationChangeNothing) {
    ForEachLevel([] {
        Arena source(5), destination(6);
        for (const int32_t count : {0, -1, -8192, INT_MIN}) {
            EXPECT_EQ(BlockCopy(count, source.At(0), destination.At(0)), destination.At(0));
            EXPECT_EQ(BlockMove(count, source.At(0), destination.At(0)), destination.At(0));
            EXPECT_EQ(BlockMove(count, destination.At(0), destination.At(1)), destination.At(1));
            BlockZero(destination.At(0), count);
        }
        for (const int32_t count : {1, 64, 8192, kLargest})
            BlockZero(nullptr, count);
        EXPECT_TRUE(destination.WhollyUntouched());
        EXPECT_TRUE(source.WhollyUntouched());
    });
}

TEST(BlockPrimitives, SameSourceAndDestinationReturnItUnchanged) {
    ForEachLevel([] {
        Arena arena(7);
        for (const int32_t count : kSampleCounts) {
            EXPECT_EQ(BlockCopy(count, arena.At(3), arena.At(3)), arena.At(3));
            EXPECT_EQ(BlockMove(count, arena.At(3), arena.At(3)), arena.At(3));
        }
        EXPECT_TRUE(arena.WhollyUntouched());
    });
}

} // namespace
