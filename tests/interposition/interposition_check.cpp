// Checks that every allocation of the process reaches the framework heaps:
// malloc, calloc, realloc, free, strdup (whose malloc is the C library's own
// call), malloc_usable_size and operator new, from several threads at once.
// Exits with 1 and a line per failed check.

#include "framework/memory/heap.h"
#include "framework/memory/ownership_map.h"
#include "framework/memory/routing.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Atomic because the four threads may count failures at the same moment.
std::atomic<int> gFailures{0};

// Counts and prints a failure but does not stop the run, so later checks still report theirs.
void Check(bool condition, const char* what, int round) {
    if (condition)
        return;
    ++gFailures;
    std::fprintf(stderr, "failed: %s (round %d)\n", what, round);
}

// A null block counts as outside the heaps, so a failed allocation shows up as a failed check.
bool InHeaps(const void* block) {
    return block && IsHeapAddress(block);
}

bool AllZero(const unsigned char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

void AllocateEveryWay(int thread) {
    for (int round = 0; round < 200; ++round) {
        // Sizes run from 1 to 5000, never 0, so block[size - 1] below exists. Thread 1 in round 0
        // gets 1 + 7919 % 5000 = 2920, while thread 0 gets 1.
        const size_t size = 1 + static_cast<size_t>((thread * 7919 + round * 131) % 5000);

        auto* block = static_cast<unsigned char*>(std::malloc(size));
        Check(InHeaps(block), "malloc gives a heap block", round);
        // Equality is required: a size rounded up by the allocator would fail here.
        Check(malloc_usable_size(block) == size, "malloc_usable_size is the requested size", round);
        std::memset(block, 0x5A, size);
        block = static_cast<unsigned char*>(std::realloc(block, size * 3));
        Check(InHeaps(block), "realloc gives a heap block", round);
        // Only the first `size` bytes were filled, so the check reads both ends of that old range
        // and nothing of the grown part.
        Check(block[0] == 0x5A && block[size - 1] == 0x5A, "realloc keeps the contents", round);
        std::free(block);

        auto* zeroed = static_cast<unsigned char*>(std::calloc(size, 3));
        Check(InHeaps(zeroed) && AllZero(zeroed, size * 3), "calloc gives zeroed heap blocks",
              round);
        std::free(zeroed);

        char* copy = strdup("interposed");
        Check(InHeaps(copy) && std::strcmp(copy, "interposed") == 0,
              "strdup copies into a heap block", round);
        std::free(copy);

        // A short string, such as size 1 in thread 0's first round, keeps its characters inside
        // the object; a longer one makes a second allocation, which data() exposes.
        auto* object = new std::string(size, 'x');
        Check(InHeaps(object) && InHeaps(object->data()), "operator new gives heap blocks", round);
        delete object;
    }
}

} // namespace

int main() {
    Check(AllocationRoutingInstalled(), "the routing is installed at start-up", 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back(AllocateEveryWay, thread);
    // Joining first makes the failure count final before it is read.
    for (std::thread& thread : threads)
        thread.join();
    if (gFailures != 0)
        return 1;
    std::printf("every allocation reached the framework heaps\n");
    return 0;
}
