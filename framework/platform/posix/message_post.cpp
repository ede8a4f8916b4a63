#include "framework/platform/message_post.h"

#include "framework/platform/thread_id.h"

#include <pthread.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace platform {
namespace {

// One queue per thread that opened one, found by thread id under one
// process-wide lock. A queue goes when its thread ends, with any message
// still in it, as a Windows thread's queue does.
struct Queue {
    uint32_t thread;
    std::deque<ThreadMessage> messages;
    pthread_cond_t arrived = PTHREAD_COND_INITIALIZER;

    explicit Queue(uint32_t owner) : thread(owner) {}
    ~Queue() { pthread_cond_destroy(&arrived); }
};

pthread_mutex_t gQueuesLock = PTHREAD_MUTEX_INITIALIZER;

struct QueuesLocked {
    QueuesLocked() { pthread_mutex_lock(&gQueuesLock); }
    ~QueuesLocked() { pthread_mutex_unlock(&gQueuesLock); }
};

std::vector<Queue*>& Queues() {
    static std::vector<Queue*>* queues = new std::vector<Queue*>;
    return *queues;
}

Queue* FindQueue(uint32_t thread) {
    for (Queue* queue : Queues())
        if (queue->thread == thread)
            return queue;
    return nullptr;
}

// The calling thread's queue, removed from the registry when the thread ends.
struct OwnQueue {
    Queue* queue = nullptr;

    Queue* Open() {
        if (!queue) {
            auto* opened = new Queue(CurrentThreadId());
            QueuesLocked locked;
            Queues().push_back(opened);
            queue = opened;
        }
        return queue;
    }

    ~OwnQueue() {
        if (!queue)
            return;
        {
            QueuesLocked locked;
            auto& queues = Queues();
            queues.erase(std::find(queues.begin(), queues.end(), queue));
        }
        delete queue;
    }
};

thread_local OwnQueue tOwnQueue;

} // namespace

bool PostToThread(uint32_t thread, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    QueuesLocked locked;
    Queue* queue = FindQueue(thread);
    if (!queue)
        return false;
    try {
        queue->messages.push_back({message, wParam, lParam});
    } catch (...) {
        return false; // no room to queue it: the post fails
    }
    pthread_cond_signal(&queue->arrived);
    return true;
}

bool PostToWindow(WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return false;
}

void OpenThreadMessageQueue() {
    tOwnQueue.Open();
}

bool WaitForThreadMessage(ThreadMessage* message) {
    Queue* queue = tOwnQueue.Open();
    QueuesLocked locked;
    while (queue->messages.empty())
        pthread_cond_wait(&queue->arrived, &gQueuesLock);
    *message = queue->messages.front();
    queue->messages.pop_front();
    return true;
}

} // namespace platform
