#include "framework/threads/error_post.h"

#include "framework/platform/thread_id.h"
#include "framework/strings/message_catalogue.h"
#include "framework/threads/quiet_threads.h"

namespace {

platform::WindowHandle gMainWindow = nullptr;

uint32_t gStartupThreadId = 0;

// The receiver owns a posted copy; one that could not be posted stays the
// sender's to reclaim. The copy has buffers of its own: string reference
// counts are not atomic, so a buffer must not be shared with another thread.
template <typename Post> void PostCopy(const TException& record, Post post) {
    TException* copy = NewInStringHeap<TException>(record, TException::kOwnBuffers);
    if (!post(reinterpret_cast<intptr_t>(copy)))
        delete copy;
}

} // namespace

TErrorTarget MakeDefaultTarget(bool useDefault) {
    TErrorTarget target{kNoTargetThread, nullptr};
    if (useDefault) {
        if (gMainWindow)
            target.window = gMainWindow;
        else
            target.thread = gStartupThreadId;
    }
    return target;
}

void SetMainWindow(platform::WindowHandle window) {
    gMainWindow = window;
}

void RecordStartupThread() {
    gStartupThreadId = platform::CurrentThreadId();
}

uint32_t StartupThreadId() {
    return gStartupThreadId;
}

void PostError(const TErrorTarget& target, const TException& record) {
    TException local(record);
    bool quiet = IsCallingThreadQuiet();
    if (target.thread != kNoTargetThread) {
        if (!quiet)
            PostCopy(local, [&](intptr_t copy) {
                return platform::PostToThread(target.thread, kErrorMessage, 0, copy);
            });
    } else if (target.window) {
        if (!quiet)
            PostCopy(local, [&](intptr_t copy) {
                return platform::PostToWindow(target.window, kErrorMessage, 0, copy);
            });
    } else {
        throw local;
    }
}

void PostError(const TErrorTarget& target, const char* message) {
    PostError(target, TException(message, 0));
}

void PostError(const TErrorTarget& target, const char* message, int32_t code) {
    PostError(target, TException(message, code));
}

void PostError(const TErrorTarget& target, int32_t catalogueId, int32_t code) {
    PostError(target, GetMessageText(catalogueId), code);
}
