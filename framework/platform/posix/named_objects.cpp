/*
 * Shares semaphores and memory between processes by name. Both kinds of handle point to a heap
 * NamedObject, which pairs the system object with its name and with whether this process made it.
 * The create calls try an exclusive create first, which tells the maker from an opener, and open
 * the existing object when the name is taken. A mapped view is separate from its handle and is
 * unmapped by its own call.
 */
#include "framework/platform/named_objects.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

namespace platform {
namespace {

// Events are named semaphores and shared memory is a shared-memory object,
// both under "/" and the name. Such names stay until they are removed, where
// the system's objects go with their last handle: the process that made an
// object removes its name when it lets go of it.
struct NamedObject {
    std::string name;
    bool made;
    // Only the member for the object's own kind is set; the other keeps its invalid value.
    sem_t* semaphore = SEM_FAILED;
    int file = -1;
};

std::string PosixName(const char* name) {
    return std::string("/") + name;
}

NamedObject* Hold(const std::string& name, bool made) {
    return new (std::nothrow) NamedObject{name, made};
}

// Takes over the semaphore: if no record can be allocated for it, it is closed here and the result
// is null.
NamedEventHandle HoldSemaphore(const std::string& name, sem_t* semaphore, bool made) {
    NamedObject* object = semaphore == SEM_FAILED ? nullptr : Hold(name, made);
    if (!object) {
        if (semaphore != SEM_FAILED)
            sem_close(semaphore);
        return nullptr;
    }
    object->semaphore = semaphore;
    return object;
}

SharedMemoryHandle HoldFile(const std::string& name, int file, bool made) {
    NamedObject* object = file < 0 ? nullptr : Hold(name, made);
    if (!object) {
        if (file >= 0)
            close(file);
        return nullptr;
    }
    object->file = file;
    return object;
}

} // namespace

NamedEventHandle OpenNamedEvent(const char* name) {
    std::string posixName = PosixName(name);
    return HoldSemaphore(posixName, sem_open(posixName.c_str(), 0), false);
}

NamedEventHandle CreateNamedEvent(const char* name) {
    std::string posixName = PosixName(name);
    sem_t* made = sem_open(posixName.c_str(), O_CREAT | O_EXCL, 0600, 0);
    // Only EEXIST leads on to the open; after any other failure HoldSemaphore turns SEM_FAILED
    // into null. The open can fail too, if the name is removed in between.
    if (made != SEM_FAILED || errno != EEXIST)
        return HoldSemaphore(posixName, made, true);
    return OpenNamedEvent(name);
}

void CloseNamedEvent(NamedEventHandle event) {
    auto* object = static_cast<NamedObject*>(event);
    if (!object)
        return;
    sem_close(object->semaphore);
    // Unlinking takes away only the name. Processes that have the semaphore open go on using it,
    // while a later create under that name makes a new one.
    if (object->made)
        sem_unlink(object->name.c_str());
    delete object;
}

// size counts only for the maker; an existing object keeps its length.
SharedMemoryHandle CreateOrOpenSharedMemory(const char* name, uint32_t size) {
    std::string posixName = PosixName(name);
    int made = shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (made < 0)
        return errno == EEXIST ? OpenSharedMemory(name) : nullptr;
    // A new shared-memory object has length 0 and must be given its size before a view of it can
    // be used.
    if (ftruncate(made, size) != 0) {
        close(made);
        shm_unlink(posixName.c_str());
        return nullptr;
    }
    return HoldFile(posixName, made, true);
}

SharedMemoryHandle OpenSharedMemory(const char* name) {
    std::string posixName = PosixName(name);
    return HoldFile(posixName, shm_open(posixName.c_str(), O_RDWR, 0), false);
}

void CloseSharedMemory(SharedMemoryHandle memory) {
    auto* object = static_cast<NamedObject*>(memory);
    if (!object)
        return;
    close(object->file);
    if (object->made)
        shm_unlink(object->name.c_str());
    delete object;
}

void* MapSharedView(SharedMemoryHandle memory, uint32_t bytes) {
    auto* object = static_cast<NamedObject*>(memory);
    if (!object)
        return nullptr;
    // The mapping does not depend on the descriptor, so a view outlives CloseSharedMemory.
    void* view = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, object->file, 0);
    return view == MAP_FAILED ? nullptr : view;
}

void UnmapSharedView(void* view, uint32_t bytes) {
    if (view)
        munmap(view, bytes);
}

} // namespace platform
