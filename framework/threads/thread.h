#pragma once
// TThread: an object whose Run is the body of a worker thread. The object
// starts without a thread; Start runs Run on a new one. Destroying the
// object joins a started thread unless joining on destruction is switched
// off. An owner that runs a body which waits for work stops it first (sets
// its stop flag, wakes it) and joins it before releasing what the body uses.

#include "framework/platform/thread.h"

#include <cstdint>

class TThread {
public:
    explicit TThread(const char* name);
    virtual ~TThread();
    // The thread body; the result becomes the thread's exit code.
    virtual uint32_t Run();

    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Runs Run on a new thread. The handle is recorded before Run begins.
    // False when a thread is already recorded or none could be created.
    bool Start();

    // Waits for the thread to end and closes its handle. True when there is
    // no thread (any more); false when the wait failed (as it does on the
    // thread itself), in which case the handle stays.
    bool Join();

    bool JoinsOnDestruction() const { return (flags_ & kJoinOnDestruction) != 0; }
    void SetJoinOnDestruction(bool join);

    const char* Name() const { return name_; }
    bool HasThread() const { return handle_ != nullptr; }

private:
    static constexpr uint32_t kJoinOnDestruction = 1;

    static uint32_t RunThread(void* object);

    uint32_t flags_ = kJoinOnDestruction; // bits 1-3 are further flags, clear
    [[maybe_unused]] uint8_t reservedByte_ = 0;
    const char* name_;
    [[maybe_unused]] uint32_t reservedWord_ = 0;
    platform::ThreadHandle handle_ = nullptr;
    [[maybe_unused]] uint32_t reservedPair_[2] = {0, 0};
};
