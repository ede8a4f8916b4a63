#pragma once
// The framework's thread-local slot: one process-wide slot whose value for
// each attached thread is that thread's TThreadContext.
//
// Attaching a thread also sets the C run time's locale: every category to the
// user's default, then numbers back to "C", so that number text written and
// read through the run time always uses a point as decimal separator.

#include "framework/memory/heap_memory.h"
#include "framework/objects/double_list.h"

#include <cstdint>

// A thread's own context, made at its attach and deleted at its detach; the
// list owns its elements.
struct TThreadContext : TStringHeapObject {
    uint32_t word = 0;
    TDoubleList list{true};
};

// Allocates the slot (once) and attaches the calling thread; the result is
// that of AttachThread.
bool AttachProcess();
// Sets the locale; then gives the calling thread a context unless it has one
// (false) or there is no slot (false). A context that cannot be allocated is
// recorded as none, and the result is true.
bool AttachThread();
// Deletes the calling thread's context; false when it has none.
bool DetachThread();
// Detaches the calling thread and frees the slot; nothing when there is none.
void DetachProcess();

// The calling thread's context, or null.
TThreadContext* CurrentThreadContext();
