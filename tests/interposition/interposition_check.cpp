// Checks that every allocation of the process reaches the framework heaps:
// each of the run time's allocation entry points, from four threads at once,
// hands out blocks of the heaps, and once everything is freed the run time's
// own allocator holds no more than it did before. Exits with 1 and a line per
// failed check.

#include "entry_point_cases.h"

#include "framework/memory/routing.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 300;

// Atomic because the four threads may count failures at the same moment.
std::atomic<int> gFailures{0};

void Fail(const char* what) {
    ++gFailures;
    std::fprintf(stderr, "failed: %s\n", what);
}

void CallEveryEntryPoint(int thread, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        const size_t size = 1 + static_cast<size_t>((thread * 7919 + round * 131) % 5000);
        for (size_t i = 0; i < kEntryPointCaseCount; ++i)
            if (!kEntryPointCases[i].round(size))
                Fail(kEntryPointCases[i].name);
    }
}

void FromThreads(int rounds) {
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back(CallEveryEntryPoint, thread, rounds);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

int main() {
    if (!AllocationRoutingInstalled())
        Fail("the routing is installed at start-up");
    // A first round lets the run time and the threads make what they keep.
    FromThreads(1);
    const size_t before = RuntimeAllocatorBytes();
    FromThreads(kRounds);
    const size_t after = RuntimeAllocatorBytes();
    if (after > before) {
        std::fprintf(stderr, "the run time's allocator grew from %zu to %zu bytes\n", before,
                     after);
        Fail("nothing is left in the run time's allocator");
    }
    if (gFailures != 0)
        return 1;
    std::printf("every allocation reached the framework heaps; the run time holds %zu bytes\n",
                after);
    return 0;
}
