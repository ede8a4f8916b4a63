#pragma once
// Start-up order of the framework's static objects. Objects marked with a
// lower stage are constructed before any object of a higher stage, in every
// translation unit, and destroyed after them. Unmarked objects come last.
// framework/startup/startup_order.cpp lists every stage's objects in order.

#define KV_INIT_STAGE(stage) __attribute__((init_priority(200 + (stage))))

namespace kv::init {
enum Stage : int {
    AllocationRouting = 1,
    Heaps = 2,
    EmptyStrings = 3,
    TraceChannel = 4,
    DispatchLevel = 5,
    FileNotifier = 6,
    OneSizeHeap = 7,
    PatternCacheLock = 8,
    PageSize = 9,
    SpareHeaps = 10,
    OutOfMemoryHandlers = 11,
    DefaultException = 12,
    RuntimeContext = 13,
};
} // namespace kv::init
