#include "framework/memory/block_dispatch.h"

#include "framework/memory/processor.h"

#include <cstring>

namespace {

void RuntimeMove(const void* source, void* destination, uint32_t count) {
    std::memmove(destination, source, count);
}

// When the processor does not tell its caches: the second-level cache of the
// processors that introduced the streaming stores.
constexpr uint32_t kUnknownCacheThreshold = 4u << 20;

// Sets the level and the streaming threshold once, before any second thread
// can exist. Everything that runs earlier in start-up (heaps, empty strings)
// uses the level 0 routines.
struct DispatchLevelSetter {
    DispatchLevelSetter() {
        DispatchLevel = DispatchLevelForCode(ProcessorCode(ReadCpuid()));
        BlockStreamFrom = StreamingThresholdFor(ReadLargestCacheSize());
        BlockFastStrings = ReadFastStringMoves();
    }
};

} // namespace

int32_t DispatchLevel = 0;
uint32_t BlockStreamFrom = kUnknownCacheThreshold;
bool BlockFastStrings = false;

uint32_t StreamingThresholdFor(uint32_t cacheBytes) {
    return cacheBytes ? cacheBytes / 2 : kUnknownCacheThreshold;
}

const BlockRoutines BlockDispatchTable[kDispatchLevels] = {
    {CopyWords, MoveWords, ZeroWords},      // 0
    {GeneralCopy, RuntimeMove, StringZero}, // 1
    {CopySse2, MoveSse2, ZeroSse2},         // 2
    {CopySse3, MoveSse3, ZeroSse2},         // 3
    {CopySse2, MoveSse2, ZeroSse2},         // 4
};

void ChooseDispatchLevel() {
    DispatchLevelSetter();
}
