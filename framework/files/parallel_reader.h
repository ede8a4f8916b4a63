#pragma once
// TParallelReader: reads file data ahead on its own thread. A client puts
// read requests (file, offset, count) on the pending list; the worker serves
// them from the front, each into a block of the process-wide buffer pool, and
// moves each to the ready list (state kReady, newest first, with the tick
// count until which its data is worth keeping) or, when nothing could be
// read, to the spare list (state kReset, no block). At most two serve steps
// run at once, whatever threads run them.
//
// Locks: a file's lock may be held while the ready or spare list's lock is
// taken; the pending list's lock is never held with another.

#include "framework/memory/large_buffer_pool.h"
#include "framework/objects/double_list.h"
#include "framework/threads/kernel_objects.h"
#include "framework/threads/multithreaded_object.h"
#include "framework/threads/thread.h"

#include <cstdint>

class TFileAccess;

// A list that owns its elements, with a lock of its own.
struct TLockedList {
    TDoubleList list{true};
    TMultithreadedObject lock;
};

class TReadRequest : public TListElement {
public:
    enum State : uint32_t { kReset = 0, kToRead = 1, kReady = 2 };
    static constexpr uint32_t kDefaultKeepTime = 2000;

    // Gives its block back to the process-wide pool.
    ~TReadRequest() override;

    TFileAccess* file = nullptr;
    PoolBlock block;
    int32_t count = 0; // asked for; after a read, obtained (or -1)
    uint32_t reserved = 0;
    int64_t offset = 0;
    uint32_t due = 0; // tick count until which the data stays valid
    uint32_t keepTime = kDefaultKeepTime;
    uint32_t tag = 0;
    uint32_t state = kReset;
    uint8_t shortRead = 0;
};

class TParallelReader : public TThread, public TMultithreadedObject {
public:
    TParallelReader();
    // Stops and joins a running thread; the lists delete the requests they
    // still hold.
    ~TParallelReader() override;

    uint32_t Run() override;
    // One step of the worker; false when the pending list was empty.
    bool ServeOne();

    // Clears the request's fields; with `freeBlock` its block goes back to
    // the pool first.
    static void ResetRequest(TReadRequest* request, bool freeBlock);

    // The client's side. Submit puts a request for `count` bytes of `file`
    // at `offset` on the pending list and wakes the worker.
    void Submit(TReadRequest* request, TFileAccess* file, int64_t offset, int32_t count,
                uint32_t tag);
    // Takes the first request off the ready or the spare list; null when
    // the list is empty.
    TReadRequest* TakeReady();
    TReadRequest* TakeSpare();
    // Withdraws a request of `file` that may be being served: one still to
    // be read leaves the pending list unserved; one served already stays as
    // the worker left it. The file is the caller's, since a served request
    // may have been reset to no file.
    static void Withdraw(TReadRequest* request, TFileAccess& file);

    TLockedList& ReadyList() { return ready_; }
    TLockedList& PendingList() { return pending_; }
    TLockedList& SpareList() { return spare_; }
    const TKernelEvent& WorkEvent() const { return workEvent_; }

private:
    TReadRequest* TakeFirstPending();
    // With the file's lock held.
    void Serve(TReadRequest* request);
    void MakeReady(TReadRequest* request, int32_t asked);
    void MakeSpare(TReadRequest* request);

    TLockedList ready_;
    TLockedList pending_;
    TLockedList spare_;
    TKernelEvent workEvent_{};
    TKernelSemaphore slots_{};
    [[maybe_unused]] uint32_t reserved_[2] = {0, 0};
    uint8_t stop_ = 0;
};
