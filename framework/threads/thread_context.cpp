/*
 * Keeps one context per attached thread behind a single process-wide slot id. AttachProcess must
 * come first, since AttachThread refuses to work without a slot. The id is a plain global without
 * a lock, so it must not change while other threads use it. DetachProcess deletes just the calling
 * thread's context, so other threads have to detach before it frees the slot.
 */
#include "framework/threads/thread_context.h"

#include "framework/platform/thread_local.h"

#include <clocale>

namespace {
uint32_t gContextSlot = platform::kNoThreadSlot;
}

bool AttachProcess() {
    if (gContextSlot == platform::kNoThreadSlot)
        gContextSlot = platform::AllocateThreadSlot();
    return AttachThread();
}

bool AttachThread() {
    std::setlocale(LC_ALL, "");
    // Must follow the LC_ALL call, which covers LC_NUMERIC too and would undo this one.
    std::setlocale(LC_NUMERIC, "C");
    if (gContextSlot == platform::kNoThreadSlot || CurrentThreadContext())
        return false;
    // A thread whose context cannot be made runs without one.
    TThreadContext* context = nullptr;
    try {
        context = new TThreadContext;
    } catch (...) {
    }
    if (!platform::SetThreadSlot(gContextSlot, context)) {
        // Nothing else points to the context when the slot refuses it.
        delete context;
        return false;
    }
    return true;
}

bool DetachThread() {
    TThreadContext* context = CurrentThreadContext();
    if (!context)
        return false;
    delete context;
    // Clearing the slot keeps a second detach from deleting the same context again.
    platform::SetThreadSlot(gContextSlot, nullptr);
    return true;
}

void DetachProcess() {
    if (gContextSlot == platform::kNoThreadSlot)
        return;
    DetachThread();
    platform::FreeThreadSlot(gContextSlot);
    gContextSlot = platform::kNoThreadSlot;
}

TThreadContext* CurrentThreadContext() {
    if (gContextSlot == platform::kNoThreadSlot)
        return nullptr;
    return static_cast<TThreadContext*>(platform::GetThreadSlot(gContextSlot));
}
