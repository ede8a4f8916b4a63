/*
 * Moves read requests between three locked lists: Submit queues one as pending, the worker reads
 * it, and it ends up ready or spare for the client to take again. The worker sleeps on an event
 * that Submit and the destructor set and that is reset once the pending list is empty. A request's
 * state, checked under its file's lock, decides whether it is still read.
 */
#include "framework/files/parallel_reader.h"

#include "framework/files/file_access.h"
#include "framework/platform/atomic.h"
#include "framework/platform/clock.h"
#include "framework/threads/runtime_context.h"
#include "framework/threads/scoped_lock.h"

using Locked = TScopedLock<TMultithreadedObject>;

TReadRequest::~TReadRequest() {
    ReturnToProcessPool(block);
}

TParallelReader::TParallelReader() : TThread("TParallelReader") {
    workEvent_.Create(false);
    slots_.Create();
}

TParallelReader::~TParallelReader() {
    if (HasThread()) {
        // The flag is stored before the event is set, so the woken thread finds it and ends
        // without serving what is still pending.
        platform::AtomicStore(&stop_, 1);
        workEvent_.Set();
        Join();
    }
    slots_.Close();
    workEvent_.Close();
}

uint32_t TParallelReader::Run() {
    while (!platform::AtomicLoad(&stop_)) {
        workEvent_.Wait();
        if (platform::AtomicLoad(&stop_))
            break;
        ServeOne();
    }
    return 0;
}

bool TParallelReader::ServeOne() {
    slots_.Acquire();
    TReadRequest* request = TakeFirstPending();
    if (request) {
        Locked fileLocked(request->file->lock);
        // Withdraw may have run after the request left the pending list but before the file was
        // locked, so the state is looked at only now.
        if (request->state == TReadRequest::kToRead)
            Serve(request);
    }
    slots_.Release();
    return request != nullptr;
}

TReadRequest* TParallelReader::TakeFirstPending() {
    Locked locked(pending_.lock);
    auto* request = static_cast<TReadRequest*>(pending_.list.Remove(pending_.list.Head()));
    // Reset under the lock that Submit holds while it sets the event: a request added at this
    // moment cannot lose its wake-up.
    if (!request)
        workEvent_.Reset();
    return request;
}

// A failed seek would read from wherever the file stands: such a request
// goes to the spare list like a failed read.
void TParallelReader::Serve(TReadRequest* request) {
    // A block left from an earlier read is reused when its size is exactly the count asked for;
    // otherwise it is exchanged.
    if (request->block.size != static_cast<uint32_t>(request->count)) {
        ProcessBufferPool().ReturnBlock(request->block);
        request->block =
            ProcessBufferPool().TakeBlock(static_cast<uint32_t>(request->count), false);
        if (!request->block.data) {
            MakeSpare(request);
            return;
        }
    }
    // Read overwrites count with the bytes obtained, so the wanted number is kept for MakeReady:
    // 65536 asked and 10000 obtained makes a short read.
    const int32_t asked = request->count;
    if (Seek(*request->file, request->offset) < 0 ||
        !Read(*request->file, &request->block.data, asked, false, &request->count) ||
        request->count <= 0) {
        MakeSpare(request);
        return;
    }
    MakeReady(request, asked);
}

void TParallelReader::MakeReady(TReadRequest* request, int32_t asked) {
    Locked locked(ready_.lock);
    request->state = TReadRequest::kReady;
    request->due = platform::TickCount() + request->keepTime;
    request->shortRead = request->count < asked ? 1 : 0;
    ready_.list.InsertFirst(request);
}

void TParallelReader::MakeSpare(TReadRequest* request) {
    Locked locked(spare_.lock);
    ResetRequest(request, true);
    spare_.list.InsertFirst(request);
}

// Without freeBlock the block stays attached for a later read of the same size. The keep time
// returns to 2000 and Submit does not set it, so a client wanting another value sets it between
// the two.
void TParallelReader::ResetRequest(TReadRequest* request, bool freeBlock) {
    if (freeBlock && request->block.data)
        ProcessBufferPool().ReturnBlock(request->block);
    request->file = nullptr;
    request->count = 0;
    request->offset = 0;
    request->state = TReadRequest::kReset;
    request->due = 0;
    request->tag = 0;
    request->shortRead = 0;
    request->keepTime = TReadRequest::kDefaultKeepTime;
}

// The request must be on no list when it comes here; from then on the pending list owns it. Its
// fields are filled before the insertion, under the same lock, so the worker sees them complete.
void TParallelReader::Submit(TReadRequest* request, TFileAccess* file, int64_t offset,
                             int32_t count, uint32_t tag) {
    Locked locked(pending_.lock);
    request->file = file;
    request->offset = offset;
    request->count = count;
    request->tag = tag;
    request->state = TReadRequest::kToRead;
    pending_.list.InsertLast(request);
    workEvent_.Set();
}

TReadRequest* TParallelReader::TakeReady() {
    Locked locked(ready_.lock);
    return static_cast<TReadRequest*>(ready_.list.Remove(ready_.list.Head()));
}

TReadRequest* TParallelReader::TakeSpare() {
    Locked locked(spare_.lock);
    return static_cast<TReadRequest*>(spare_.list.Remove(spare_.list.Head()));
}

// Serving holds the same file lock, so this call waits for a read in progress and then finds the
// state no longer kToRead.
void TParallelReader::Withdraw(TReadRequest* request, TFileAccess& file) {
    Locked locked(file.lock);
    if (request->state == TReadRequest::kToRead)
        request->state = TReadRequest::kReset;
}
