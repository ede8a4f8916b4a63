#pragma once
// Error reports. PostError hands a record to its destination: posted to a
// thread's queue or to a window as kErrorMessage, or, with neither, thrown.
// A posted record is a heap copy that belongs to the receiver, who takes it
// from lParam and ends it with `delete`; wParam is 0. Reports from a quiet
// thread (quiet_threads.h) to a thread or a window are dropped; a report
// with no destination is thrown all the same. When the record or its copy
// cannot be allocated, PostError raises the allocation's exception instead
// and posts nothing.

#include "framework/platform/message_post.h"
#include "framework/threads/exception.h"

#include <cstdint>

constexpr uint32_t kErrorMessage = 0x8000 + 1003; // the application range + 1003
constexpr uint32_t kNoTargetThread = 0xFFFFFFFFu;

struct TErrorTarget {
    uint32_t thread;               // receiving thread, or kNoTargetThread
    platform::WindowHandle window; // receiving window, or null
};

// No destination; with useDefault, the main window when one is set,
// otherwise the start-up thread.
TErrorTarget MakeDefaultTarget(bool useDefault);

// The window that default targets name; null until the application sets it.
void SetMainWindow(platform::WindowHandle window);

// The identifier of the thread that ran the framework's start-up.
// Records the calling thread as the start-up thread; a start-up step.
void RecordStartupThread();
uint32_t StartupThreadId();

void PostError(const TErrorTarget& target, const TException& record);
void PostError(const TErrorTarget& target, const char* message);
void PostError(const TErrorTarget& target, const char* message, int32_t code);
// The message is the catalogue's text for the id.
void PostError(const TErrorTarget& target, int32_t catalogueId, int32_t code);
