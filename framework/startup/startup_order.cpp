// The framework's start-up objects in the order they are built, before the
// program's entry point runs. Each registers its teardown as it is built
// (a static object's destructor is an exit hook), so at normal exit the
// teardowns run in the reverse order.

#include "framework/diagnostics/trace_channel.h"
#include "framework/platform/init_order.h"
#include "framework/threads/global_file_notifier.h"

namespace {

// Attaches to a running trace viewer through the channel's entries, and
// detaches at exit, each only when its entry is there.
struct TraceChannelStartUp {
    TraceChannelStartUp() {
        if (TraceChannelEntryPair.open)
            TraceChannelEntryPair.open();
    }
    ~TraceChannelStartUp() {
        if (TraceChannelEntryPair.close)
            TraceChannelEntryPair.close();
    }
};

} // namespace

KV_INIT_STAGE(kv::init::TraceChannel) TraceChannelStartUp gTraceChannel;

KV_INIT_STAGE(kv::init::FileNotifier) TGlobalFileNotifier GlobalFileNotifier;
