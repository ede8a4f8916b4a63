#pragma once
// Kernel objects that other processes find by name: events and shared
// memory. An object lives while some process holds a handle to it. A null
// handle or view is accepted everywhere; the operation then does nothing.

#include <cstdint>

namespace platform {

using NamedEventHandle = void*;
using SharedMemoryHandle = void*;

// The existing event of that name, with full access and no inheritance, or
// null when there is none.
NamedEventHandle OpenNamedEvent(const char* name);
// A new manual-reset event of that name, not signalled, or the existing one;
// null on failure. For the side that owns the name.
NamedEventHandle CreateNamedEvent(const char* name);
void CloseNamedEvent(NamedEventHandle event);

// The named shared memory of `size` bytes (backed by the system's paging
// space), made when it does not exist yet; null on failure.
SharedMemoryHandle CreateOrOpenSharedMemory(const char* name, uint32_t size);
// The existing shared memory of that name, or null.
SharedMemoryHandle OpenSharedMemory(const char* name);
void CloseSharedMemory(SharedMemoryHandle memory);

// The first `bytes` of the memory, mapped for writing, or null.
void* MapSharedView(SharedMemoryHandle memory, uint32_t bytes);
// Gives up a view of `bytes` that MapSharedView made.
void UnmapSharedView(void* view, uint32_t bytes);

} // namespace platform
