#include "framework/platform/virtual_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// The system maps in pages and has no separate reservation unit; reservations
// here are aligned to 64 KiB by mapping more and trimming, so that they behave
// as on the platform the heaps were laid out for. Uncached pages have no
// equivalent and are ordinary pages.

namespace platform {
namespace {

constexpr uint32_t kGranularity = 64 * 1024;

uint32_t PageSize() {
    static const uint32_t size = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
    return size;
}

uint32_t Granularity() {
    return PageSize() > kGranularity ? PageSize() : kGranularity;
}

// Reads the system's list of mappings a line at a time without allocating:
// the heaps ask it while they start, before any allocator is ready.
class MappingReader {
public:
    MappingReader() : file_(open("/proc/self/maps", O_RDONLY | O_CLOEXEC)) {}
    ~MappingReader() {
        if (file_ >= 0)
            close(file_);
    }

    // The next mapping's bounds; false at the end.
    bool Next(uintptr_t* start, uintptr_t* end) {
        for (;;) {
            if (!FillLine())
                return false;
            const char* cursor = line_;
            *start = ReadHex(&cursor);
            if (*cursor++ != '-')
                continue;
            *end = ReadHex(&cursor);
            return true;
        }
    }

private:
    // Copies the next line into line_ (cut to its size), consuming it.
    bool FillLine() {
        uint32_t length = 0;
        for (;;) {
            if (next_ == filled_ && !Refill())
                return length != 0 && Terminate(length);
            char c = buffer_[next_++];
            if (c == '\n')
                return Terminate(length);
            if (length < sizeof line_ - 1)
                line_[length++] = c;
        }
    }

    bool Terminate(uint32_t length) {
        line_[length] = '\0';
        return true;
    }

    bool Refill() {
        if (file_ < 0)
            return false;
        ssize_t count = read(file_, buffer_, sizeof buffer_);
        if (count <= 0)
            return false;
        next_ = 0;
        filled_ = static_cast<uint32_t>(count);
        return true;
    }

    static uintptr_t ReadHex(const char** cursor) {
        uintptr_t value = 0;
        for (;; ++*cursor) {
            char c = **cursor;
            if (c >= '0' && c <= '9')
                value = value * 16 + static_cast<uintptr_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value = value * 16 + static_cast<uintptr_t>(c - 'a' + 10);
            else
                return value;
        }
    }

    int file_;
    char buffer_[2048];
    uint32_t next_ = 0;
    uint32_t filled_ = 0;
    char line_[64];
};

} // namespace

MemoryGeometry QueryMemoryGeometry() {
    return {PageSize(), Granularity()};
}

void* ReserveAddressSpace(uint32_t size, bool) {
    const uintptr_t alignment = Granularity();
    if (size > UINT32_MAX - alignment)
        return nullptr;
    const size_t mapped = size + alignment - PageSize();
    void* area =
        mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (start + alignment - 1) & ~(alignment - 1);
    const uintptr_t end = start + mapped;
    if (aligned > start)
        munmap(area, aligned - start);
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    return reinterpret_cast<void*>(aligned);
}

bool CommitAddressSpace(void* address, uint32_t size, bool) {
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

void ReleaseAddressSpace(void* base, uint32_t, uint32_t reserved) {
    munmap(base, reserved);
}

bool QueryAddressRegion(const void* address, AddressRegion* region) {
    const uintptr_t target = reinterpret_cast<uintptr_t>(address);
    MappingReader reader;
    uintptr_t start, end;
    while (reader.Next(&start, &end)) {
        if (target >= start && target < end) {
            *region = {start, start, static_cast<uint32_t>(end - start)};
            return true;
        }
    }
    return false;
}

} // namespace platform
