#pragma once
// Operating-system threads. A thread is created held: it runs its entry only
// once released, so that its creator can record the handle first.

#include <cstdint>

namespace platform {

using ThreadHandle = void*;
using ThreadEntry = uint32_t (*)(void* argument);

// A new thread that will call entry(argument) when released, or null.
ThreadHandle CreateHeldThread(ThreadEntry entry, void* argument);

// Lets a held thread run. Every held thread must be released before its
// handle is closed.
void ReleaseHeldThread(ThreadHandle thread);

// Waits without a time limit until the thread has ended: true then; false
// when the wait failed (a null handle, or the calling thread itself, which
// can never see its own end).
bool WaitForThread(ThreadHandle thread);

// Gives up the handle; a thread still running goes on without it.
void CloseThread(ThreadHandle thread);

} // namespace platform
