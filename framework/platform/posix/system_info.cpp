#include "framework/platform/system_info.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>

// What Linux offers in place of the Windows records. There is no display:
// depth, monitor count and screen size are all 0. The version is the
// kernel's release, reported as the NT family (full 64-bit file positions).
// Memory comes from the kernel's counters: free and buffer memory count as
// available (the page cache does not), physical memory plus swap stands for
// the page file, and the process's address space for virtual memory.

namespace platform {

namespace {

constexpr uint32_t kNtFamily = 2;

// The address space this process may use: its limit, or all that its
// pointers reach.
uint64_t AddressSpaceSize() {
    const uint64_t pointerRange = uint64_t{1} << (8 * sizeof(void*));
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<uint64_t>(limit.rlim_cur) < pointerRange) // rlim_t may be 32 bits
        return limit.rlim_cur;
    return pointerRange;
}

// Bytes of address space the process has mapped; 0 when unknown.
uint64_t MappedSize() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    return read ? uint64_t{pages} * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace

DisplayDepth QueryDisplayDepth() {
    return {0, 0};
}

int32_t QueryMonitorCount() {
    return 0;
}

int32_t QueryScreenWidth() {
    return 0;
}

int32_t QueryScreenHeight() {
    return 0;
}

bool QueryOsVersion(OsVersionRecord& record) {
    utsname names{};
    if (uname(&names) != 0)
        return false;
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
    record.majorVersion = major;
    record.minorVersion = minor;
    record.buildNumber = build;
    record.platformId = kNtFamily;
    std::snprintf(record.servicePack, sizeof(record.servicePack), "%s", names.release);
    return true;
}

bool QueryMemoryStatus(MemoryStatusRecord& record) {
    struct sysinfo counters {};
    if (sysinfo(&counters) != 0)
        return false;
    const uint64_t unit = counters.mem_unit;
    const uint64_t total = uint64_t{counters.totalram} * unit;
    const uint64_t available = (uint64_t{counters.freeram} + counters.bufferram) * unit;
    record.totalPhysical = total;
    record.availablePhysical = available;
    record.memoryLoad = total ? static_cast<uint32_t>((total - available) * 100 / total) : 0;
    record.totalPageFile = total + uint64_t{counters.totalswap} * unit;
    record.availablePageFile = available + uint64_t{counters.freeswap} * unit;
    record.totalVirtual = AddressSpaceSize();
    const uint64_t mapped = MappedSize();
    record.availableVirtual = mapped < record.totalVirtual ? record.totalVirtual - mapped : 0;
    record.availableExtendedVirtual = 0;
    return true;
}

} // namespace platform
