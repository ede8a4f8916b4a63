#include "framework/memory/block_dispatch.h"
#include "framework/memory/block_word.h"

// The processor's string instructions, which every processor of the family
// has and which from the sixth family on move whole cache lines at a time.
// Starting one costs some tens of cycles, so short runs take the word loop,
// and the first and last words go by plain moves so that a single string
// instruction covers the rest in whole, aligned words. The direction flag is
// clear on entry by the calling convention.

namespace {

using block_word::Byte;

constexpr uint32_t kStringFrom = 512;

} // namespace

void GeneralCopy(const void* source, void* destination, uint32_t count) {
    if (count < kStringFrom) {
        CopyWords(source, destination, count);
        return;
    }
    auto s = static_cast<const Byte*>(source);
    auto d = static_cast<Byte*>(destination);
    const uint32_t first = block_word::Load(s), last = block_word::Load(s + count - 4);
    const uint32_t head = block_word::BytesToBoundary(d);
    uint32_t words = (count - head) / 4;
    const void* from = s + head;
    void* to = d + head;
    asm volatile("rep movsl" : "+S"(from), "+D"(to), "+c"(words) : : "memory");
    block_word::Store(d, first);
    block_word::Store(d + count - 4, last);
}

void StringZero(void* destination, uint32_t count) {
    auto d = static_cast<Byte*>(destination);
    const uint32_t head = block_word::BytesToBoundary(d);
    block_word::Store(d, 0);
    block_word::Store(d + count - 4, 0);
    uint32_t words = (count - head) / 4;
    void* to = d + head;
    asm volatile("rep stosl" : "+D"(to), "+c"(words) : "a"(0) : "memory");
}
