#pragma once
// The framework's start-up objects are built in one place, startup_order.cpp,
// in the order of their stages (init_order.h); their teardowns run in the
// reverse order at normal exit.

namespace kv::startup {

// Called, when set, with a stage as its objects have been built and as their
// teardown begins. For programs that watch the start-up (tests); it is set
// before the first stage is built.
using TraceHook = void (*)(int stage, bool built);
extern TraceHook Trace;

} // namespace kv::startup
