/*
 * Attaches the process to the viewer's channel and detaches it again, keeping the result in one
 * state that TraceChannel() hands out by reference. Opening fills a local state and copies it over
 * only when every part is held, so a partial attempt is never visible there. Closing resets that
 * state, which makes a second close do nothing.
 */
#include "framework/diagnostics/trace_channel.h"

namespace {

TraceChannelState gChannel{};

// Lets go of whatever an attempt to attach has got so far, last first.
void Release(TraceChannelState& channel) {
    platform::UnmapSharedView(channel.view, kTraceViewBytes);
    platform::CloseSharedMemory(channel.buffer);
    platform::CloseNamedEvent(channel.dataReady);
    platform::CloseNamedEvent(channel.canWrite);
    channel = TraceChannelState{};
}

} // namespace

void OpenTraceChannel() {
    if (gChannel.open)
        return;
    TraceChannelState channel{};
    channel.canWrite = platform::OpenNamedEvent(kTraceCanWriteEvent);
    // Each step runs only if the one before succeeded, so testing the view alone covers them all.
    if (channel.canWrite)
        channel.dataReady = platform::OpenNamedEvent(kTraceDataReadyEvent);
    if (channel.dataReady)
        channel.buffer = platform::CreateOrOpenSharedMemory(kTraceBufferName, kTraceBufferBytes);
    if (channel.buffer)
        channel.view = platform::MapSharedView(channel.buffer, kTraceViewBytes);
    if (!channel.view) {
        Release(channel);
        return;
    }
    channel.open = true;
    gChannel = channel;
}

void CloseTraceChannel() {
    if (gChannel.open)
        Release(gChannel);
}

const TraceChannelState& TraceChannel() {
    return gChannel;
}

const TraceChannelEntries TraceChannelEntryPair{OpenTraceChannel, CloseTraceChannel};
