// One multi-threaded allocation workload per run, timed from the inside:
//   heap_workload WORKLOAD THREADS
// prints "seconds=S peak_kib=K start_kib=B": the peak resident set of the
// whole process, and its resident set when main began (the program and its
// libraries, the allocator's start-up).
// The program allocates through malloc, posix_memalign, realloc and free
// only, and starts its threads with pthreads, so that whichever allocator
// serves those entry points (the C library's, one put in front of it, or the
// framework heaps through the routing) serves every block of the run.
//
// Workloads:
//   server    threads replace random blocks of one shared table: most frees
//             are of blocks another thread allocated
//   producer  one thread allocates batches of blocks, THREADS threads free them
//   loop      each thread replaces blocks of its own small ring
//   shifting  each thread grows and shrinks its live set in phases
//   rpmix     many sizes, aligned blocks and reallocs, blocks handed between
//             threads

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Small, fast and the same in every run of a thread.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}

    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    uint32_t Below(uint32_t bound) { return Next() % bound; }

    // Sizes from `low` to `high` with small ones far more frequent: a power of
    // two picked evenly, then a size within it.
    size_t LogSize(size_t low, size_t high) {
        uint32_t lowBits = 0, highBits = 0;
        while ((size_t{2} << lowBits) <= low)
            ++lowBits;
        while ((size_t{2} << highBits) <= high)
            ++highBits;
        const uint32_t bits = lowBits + Below(highBits - lowBits + 1);
        const size_t size = (size_t{1} << bits) + Below(1u << bits);
        return size < low ? low : size > high ? high : size;
    }

private:
    uint32_t state_;
};

// Writes the block's first and last byte and one byte per page, so that the
// pages a block spans are resident as a real program's would be.
void Touch(void* block, size_t size) {
    auto* bytes = static_cast<volatile uint8_t*>(block);
    for (size_t at = 0; at < size; at += 4096)
        bytes[at] = static_cast<uint8_t>(at);
    if (size)
        bytes[size - 1] = 1;
}

void* AllocateTouched(size_t size) {
    void* block = std::malloc(size);
    if (!block) {
        std::fprintf(stderr, "out of memory\n");
        std::exit(2);
    }
    Touch(block, size);
    return block;
}

int gThreads = 1;

// --- server: a shared table, each replacement frees some thread's block.
constexpr uint32_t kServerSlots = 40000;
constexpr uint32_t kServerReplacements = 10000000;
std::atomic<void*> gServerSlots[kServerSlots];

void* ServerThread(void* index) {
    Random random(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(index)) + 1);
    for (uint32_t i = kServerReplacements / gThreads; i > 0; --i) {
        void* fresh = AllocateTouched(random.LogSize(16, 1000));
        std::free(gServerSlots[random.Below(kServerSlots)].exchange(fresh));
    }
    return nullptr;
}

void ServerPrepare() {
    Random random(99);
    for (std::atomic<void*>& slot : gServerSlots)
        slot = AllocateTouched(random.LogSize(16, 1000));
}

void ServerFinish() {
    for (std::atomic<void*>& slot : gServerSlots)
        std::free(slot.exchange(nullptr));
}

// --- producer: batches through a bounded queue to the freeing threads.
constexpr uint32_t kBatch = 64;
constexpr uint32_t kBatches = 20000;
constexpr uint32_t kQueued = 256;

struct Batch {
    void* blocks[kBatch];
};

Batch gQueue[kQueued];
uint32_t gQueueHead, gQueueCount;
bool gProducerDone;
pthread_mutex_t gQueueLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t gQueueNotFull = PTHREAD_COND_INITIALIZER;
pthread_cond_t gQueueNotEmpty = PTHREAD_COND_INITIALIZER;

void* ProducerThread(void*) {
    Random random(7);
    Batch batch;
    for (uint32_t n = 0; n < kBatches; ++n) {
        for (void*& block : batch.blocks)
            block = AllocateTouched(random.LogSize(16, 512));
        pthread_mutex_lock(&gQueueLock);
        while (gQueueCount == kQueued)
            pthread_cond_wait(&gQueueNotFull, &gQueueLock);
        gQueue[(gQueueHead + gQueueCount++) % kQueued] = batch;
        pthread_cond_signal(&gQueueNotEmpty);
        pthread_mutex_unlock(&gQueueLock);
    }
    pthread_mutex_lock(&gQueueLock);
    gProducerDone = true;
    pthread_cond_broadcast(&gQueueNotEmpty);
    pthread_mutex_unlock(&gQueueLock);
    return nullptr;
}

void* ConsumerThread(void*) {
    for (;;) {
        pthread_mutex_lock(&gQueueLock);
        while (gQueueCount == 0 && !gProducerDone)
            pthread_cond_wait(&gQueueNotEmpty, &gQueueLock);
        if (gQueueCount == 0) {
            pthread_mutex_unlock(&gQueueLock);
            return nullptr;
        }
        const Batch batch = gQueue[gQueueHead];
        gQueueHead = (gQueueHead + 1) % kQueued;
        --gQueueCount;
        pthread_cond_signal(&gQueueNotFull);
        pthread_mutex_unlock(&gQueueLock);
        for (void* block : batch.blocks)
            std::free(block);
    }
}

// --- loop: each thread replaces blocks of its own ring.
constexpr uint32_t kRing = 256;
constexpr uint32_t kLoopReplacements = 24000000;

void* LoopThread(void* index) {
    Random random(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(index)) + 11);
    void* ring[kRing] = {};
    for (uint32_t i = kLoopReplacements / gThreads; i > 0; --i) {
        const uint32_t at = i % kRing;
        std::free(ring[at]);
        ring[at] = AllocateTouched(random.LogSize(8, 2048));
    }
    for (void* block : ring)
        std::free(block);
    return nullptr;
}

// --- shifting: phases that grow the live set to a target, then free blocks
// at random down to the next target.
constexpr uint32_t kShiftingTargets[] = {40000, 4000, 60000, 10000, 30000, 2000, 50000, 0};
constexpr uint32_t kShiftingRounds = 30;

size_t ShiftingSize(Random& random) {
    const uint32_t kind = random.Below(100);
    if (kind < 90)
        return random.LogSize(16, 256);
    if (kind < 99)
        return random.LogSize(256, 4096);
    return random.LogSize(4096, 65536);
}

void* ShiftingThread(void* index) {
    Random random(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(index)) + 21);
    const uint32_t capacity = 60000 / gThreads;
    auto** live = static_cast<void**>(std::malloc(capacity * sizeof(void*)));
    uint32_t count = 0;
    for (uint32_t round = 0; round < kShiftingRounds; ++round) {
        for (uint32_t target : kShiftingTargets) {
            target /= gThreads;
            while (count < target)
                live[count++] = AllocateTouched(ShiftingSize(random));
            while (count > target) {
                const uint32_t at = random.Below(count);
                std::free(live[at]);
                live[at] = live[--count];
            }
        }
    }
    std::free(live);
    return nullptr;
}

// --- rpmix: many sizes, one block in eight aligned, reallocs, and a shared
// exchange through which blocks change threads.
constexpr uint32_t kRpSlots = 4096;
constexpr uint32_t kRpSteps = 3000000;
constexpr uint32_t kRpExchange = 1024;
std::atomic<void*> gRpExchange[kRpExchange];

void* RpAllocate(Random& random) {
    const size_t size = random.LogSize(16, 32768);
    if (random.Below(8) != 0)
        return AllocateTouched(size);
    void* block = nullptr;
    if (posix_memalign(&block, size_t{16} << random.Below(9), size) != 0) {
        std::fprintf(stderr, "out of memory\n");
        std::exit(2);
    }
    Touch(block, size);
    return block;
}

void* RpThread(void* index) {
    Random random(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(index)) + 31);
    void* slots[kRpSlots] = {};
    for (uint32_t step = kRpSteps / gThreads; step > 0; --step) {
        void*& slot = slots[random.Below(kRpSlots)];
        const uint32_t action = random.Below(16);
        if (!slot) {
            slot = RpAllocate(random);
        } else if (action < 3) {
            const size_t size = random.LogSize(16, 32768);
            void* resized = std::realloc(slot, size);
            if (!resized) {
                std::fprintf(stderr, "out of memory\n");
                std::exit(2);
            }
            Touch(resized, size);
            slot = resized;
        } else if (action < 5) {
            slot = gRpExchange[random.Below(kRpExchange)].exchange(slot);
        } else {
            std::free(slot);
            slot = nullptr;
        }
    }
    for (void* block : slots)
        std::free(block);
    return nullptr;
}

void RpFinish() {
    for (std::atomic<void*>& slot : gRpExchange)
        std::free(slot.exchange(nullptr));
}

void Nothing() {}

struct Workload {
    const char* name;
    void* (*thread)(void*);
    void (*prepare)();
    void (*finish)();
};

const Workload kWorkloads[] = {
    {"server", ServerThread, ServerPrepare, ServerFinish},
    {"producer", ConsumerThread, Nothing, Nothing},
    {"loop", LoopThread, Nothing, Nothing},
    {"shifting", ShiftingThread, Nothing, Nothing},
    {"rpmix", RpThread, Nothing, RpFinish},
};

void StartThread(pthread_t* thread, void* (*body)(void*), uintptr_t index) {
    if (pthread_create(thread, nullptr, body, reinterpret_cast<void*>(index)) != 0) {
        std::fprintf(stderr, "cannot start a thread\n");
        std::exit(2);
    }
}

double Run(const Workload& workload) {
    workload.prepare();
    const auto start = std::chrono::steady_clock::now();
    pthread_t threads[64];
    pthread_t producer;
    const bool producing = workload.thread == ConsumerThread;
    if (producing)
        StartThread(&producer, ProducerThread, 0);
    for (int i = 0; i < gThreads; ++i)
        StartThread(&threads[i], workload.thread, static_cast<uintptr_t>(i));
    for (int i = 0; i < gThreads; ++i)
        pthread_join(threads[i], nullptr);
    if (producing)
        pthread_join(producer, nullptr);
    workload.finish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The resident set now, from the system's account of the process.
long ResidentKib() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4;
}

} // namespace

int main(int argc, char** argv) {
    const long startKib = ResidentKib();
    gThreads = argc == 3 ? std::atoi(argv[2]) : 0;
    const Workload* chosen = nullptr;
    for (const Workload& workload : kWorkloads)
        if (argc == 3 && std::strcmp(argv[1], workload.name) == 0)
            chosen = &workload;
    if (!chosen || gThreads < 1 || gThreads > 64) {
        std::fprintf(stderr, "usage: %s server|producer|loop|shifting|rpmix THREADS(1-64)\n",
                     argv[0]);
        return 2;
    }
    const double seconds = Run(*chosen);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.6f peak_kib=%ld start_kib=%ld\n", seconds, usage.ru_maxrss, startKib);
    return 0;
}
