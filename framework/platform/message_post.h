#pragma once
// Posted messages: a message put into the queue of a thread or a window and
// taken later by its receiver.
//
// On Windows these are the system's thread and window message queues. POSIX
// has neither: there a thread's queue is kept by this layer inside the
// process, for the threads of this process that opened one, and windows do
// not exist, so a post to a window always fails.

#include <cstdint>

namespace platform {

using WindowHandle = void*;

struct ThreadMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// False when the message was not queued: the thread has no queue (it has
// not opened one) or the window does not exist.
bool PostToThread(uint32_t thread, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool PostToWindow(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Gives the calling thread its queue, so that posts to it succeed from now on.
void OpenThreadMessageQueue();

// Waits for the next message posted to the calling thread itself, handing
// any window message met on the way to its window. False on a failure or,
// on Windows, the quit message.
bool WaitForThreadMessage(ThreadMessage* message);

} // namespace platform
