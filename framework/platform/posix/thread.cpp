/*
 * Starts threads that wait at a gate, so that the creator can finish its own work before the entry
 * function runs. ReleaseHeldThread opens the gate, WaitForThread joins the thread, and CloseThread
 * gives up the handle, after which it must not be used. A thread that is not released stays at the
 * gate, so waiting for it does not end.
 */
#include "framework/platform/thread.h"

#include <pthread.h>

#include <atomic>
#include <new>

namespace platform {
namespace {

// Shared by the handle and the thread until both are done with it: the
// thread needs the gate only until it has passed it, the handle until it is
// closed. Whichever lets go last frees it.
struct PosixThread {
    std::atomic<int> holders{2};
    pthread_mutex_t gateLock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t gateOpened = PTHREAD_COND_INITIALIZER;
    bool released = false;
    // Used by the handle's side only and without a lock, so waits and the close on one handle must
    // not overlap.
    bool joined = false;
    ThreadEntry entry;
    void* argument;
    pthread_t id{};

    PosixThread(ThreadEntry threadEntry, void* threadArgument)
        : entry(threadEntry), argument(threadArgument) {}
    ~PosixThread() {
        pthread_cond_destroy(&gateOpened);
        pthread_mutex_destroy(&gateLock);
    }
};

void LetGo(PosixThread* thread) {
    // The acquire and release order makes the other holder's last use of the record come before
    // the delete.
    if (thread->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete thread;
}

void* ThreadStart(void* parameter) {
    auto* thread = static_cast<PosixThread*>(parameter);
    pthread_mutex_lock(&thread->gateLock);
    while (!thread->released)
        pthread_cond_wait(&thread->gateOpened, &thread->gateLock);
    // Copied out first, because after LetGo the record may already be freed.
    ThreadEntry entry = thread->entry;
    void* argument = thread->argument;
    pthread_mutex_unlock(&thread->gateLock);
    LetGo(thread);
    entry(argument);
    return nullptr;
}

} // namespace

ThreadHandle CreateHeldThread(ThreadEntry entry, void* argument) {
    auto* thread = new (std::nothrow) PosixThread(entry, argument);
    if (!thread)
        return nullptr;
    if (pthread_create(&thread->id, nullptr, ThreadStart, thread) != 0) {
        // No thread was started to give up the second share, so the record is deleted directly.
        delete thread;
        return nullptr;
    }
    return thread;
}

void ReleaseHeldThread(ThreadHandle handle) {
    auto* thread = static_cast<PosixThread*>(handle);
    pthread_mutex_lock(&thread->gateLock);
    thread->released = true;
    pthread_cond_signal(&thread->gateOpened);
    pthread_mutex_unlock(&thread->gateLock);
}

// pthread_join refuses the calling thread itself.
bool WaitForThread(ThreadHandle handle) {
    auto* thread = static_cast<PosixThread*>(handle);
    if (!thread)
        return false;
    // A thread can be joined only once; the flag lets a repeated wait return true at once.
    if (!thread->joined) {
        if (pthread_join(thread->id, nullptr) != 0)
            return false;
        thread->joined = true;
    }
    return true;
}

void CloseThread(ThreadHandle handle) {
    auto* thread = static_cast<PosixThread*>(handle);
    if (!thread)
        return;
    // A thread neither joined nor detached would keep its resources after it ends.
    if (!thread->joined)
        pthread_detach(thread->id);
    LetGo(thread);
}

} // namespace platform
