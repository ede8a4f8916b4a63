/*
 * Runs an object's Run on a platform thread and holds the handle until a join or destruction gives
 * it up. A non-null handle marks the thread as started, so Start refuses another run until Join
 * has succeeded.
 */
#include "framework/threads/thread.h"

TThread::TThread(const char* name) : name_(name) {}

// With joining switched off the thread runs on; only the handle is given up.
TThread::~TThread() {
    if (JoinsOnDestruction()) {
        Join();
    } else if (handle_) {
        platform::CloseThread(handle_);
    }
}

uint32_t TThread::Run() {
    return 0;
}

uint32_t TThread::RunThread(void* object) {
    return static_cast<TThread*>(object)->Run();
}

bool TThread::Start() {
    if (handle_)
        return false;
    platform::ThreadHandle thread = platform::CreateHeldThread(RunThread, this);
    if (!thread)
        return false;
    // Stored before the held thread is released, so Run finds handle_ already set.
    handle_ = thread;
    platform::ReleaseHeldThread(thread);
    return true;
}

bool TThread::Join() {
    if (!handle_)
        return true;
    // A failed wait keeps the handle, so Join can be tried again.
    if (!platform::WaitForThread(handle_))
        return false;
    platform::CloseThread(handle_);
    handle_ = nullptr;
    return true;
}

void TThread::SetJoinOnDestruction(bool join) {
    flags_ = join ? flags_ | kJoinOnDestruction : flags_ & ~kJoinOnDestruction;
}

static_assert(sizeof(TThread) == 32, "table, flags, byte, name, word, handle, two words");
