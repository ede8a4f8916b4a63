/*
 * Posts messages to threads and windows and runs the receiving loop. A receiving thread calls
 * OpenThreadMessageQueue before others post to it, since a post to a thread without a queue fails.
 */
#include "framework/platform/message_post.h"

#include <windows.h>

namespace platform {

bool PostToThread(uint32_t thread, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return PostThreadMessageA(thread, message, wParam, lParam) != 0;
}

bool PostToWindow(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return PostMessageA(static_cast<HWND>(window), message, wParam, lParam) != 0;
}

// A thread gets its queue at its first call of a message function.
void OpenThreadMessageQueue() {
    MSG message;
    // PM_NOREMOVE leaves a message that is already waiting in the queue.
    PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

bool WaitForThreadMessage(ThreadMessage* message) {
    MSG next;
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the wait with false.
    while (GetMessageA(&next, nullptr, 0, 0) > 0) {
        // A null window marks a message posted to the thread itself; window messages are
        // dispatched here and the wait goes on.
        if (next.hwnd == nullptr) {
            *message = {next.message, next.wParam, next.lParam};
            return true;
        }
        TranslateMessage(&next);
        DispatchMessageA(&next);
    }
    return false;
}

} // namespace platform
