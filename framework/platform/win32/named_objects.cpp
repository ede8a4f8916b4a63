/*
 * Opens, creates and closes events and shared memory that processes find by name. The open
 * functions give null when the name does not exist; the create functions open an object of the
 * same kind that already has it.
 */
#include "framework/platform/named_objects.h"

#include <windows.h>

namespace platform {

NamedEventHandle OpenNamedEvent(const char* name) {
    return OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
}

NamedEventHandle CreateNamedEvent(const char* name) {
    // Manual-reset and unsignalled when new; an existing event keeps its state.
    return CreateEventA(nullptr, TRUE, FALSE, name);
}

void CloseNamedEvent(NamedEventHandle event) {
    if (event)
        CloseHandle(event);
}

SharedMemoryHandle CreateOrOpenSharedMemory(const char* name, uint32_t size) {
    // INVALID_HANDLE_VALUE backs the memory with the paging file. An existing mapping keeps its
    // own size, whatever `size` says.
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
}

SharedMemoryHandle OpenSharedMemory(const char* name) {
    return OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
}

void CloseSharedMemory(SharedMemoryHandle memory) {
    if (memory)
        CloseHandle(memory);
}

void* MapSharedView(SharedMemoryHandle memory, uint32_t bytes) {
    return memory ? MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, bytes) : nullptr;
}

void UnmapSharedView(void* view, uint32_t) {
    if (view)
        UnmapViewOfFile(view);
}

} // namespace platform
