#pragma once
// The trace channel to an external trace viewer: a named buffer the process
// writes trace records into and two named events for the hand-shake, all
// made by the viewer (the buffer by whichever side comes first). The process
// attaches once while it starts, when a viewer is running, and detaches at
// exit; nothing here writes a record or touches the events.

#include "framework/platform/named_objects.h"

#include <cstdint>

inline constexpr char kTraceCanWriteEvent[] = "VT_TRACER_CAN_WRITE";
inline constexpr char kTraceDataReadyEvent[] = "VT_TRACER_DATA_READY";
inline constexpr char kTraceBufferName[] = "VT_TRACER_BUFFER";
inline constexpr uint32_t kTraceBufferBytes = 4096;
inline constexpr uint32_t kTraceViewBytes = 512;

// What the process holds of the channel; all none while it is closed.
struct TraceChannelState {
    platform::NamedEventHandle canWrite;
    platform::NamedEventHandle dataReady;
    platform::SharedMemoryHandle buffer;
    void* view;
    bool open;
};

// Attaches when both events exist and the buffer can be had and mapped;
// otherwise holds nothing. Does nothing while the channel is open.
void OpenTraceChannel();
// Detaches: the view, the buffer, then the two events, in that order.
void CloseTraceChannel();

const TraceChannelState& TraceChannel();

// The channel's entries as start-up finds them: it calls the open entry and
// registers an exit hook for the close entry, each only when present.
struct TraceChannelEntries {
    void (*open)();
    void (*close)();
};
extern const TraceChannelEntries TraceChannelEntryPair;
