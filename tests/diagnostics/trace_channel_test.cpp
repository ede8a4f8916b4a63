/*
 * Checks that the trace channel opens only when both of a viewer's events exist, and that closing
 * gives back what opening took. Viewer creates the objects by name inside this same process, so it
 * has to exist before OpenTraceChannel looks for them. The channel's state is shared by the whole
 * process, so each test ends by closing it and checking that it is empty.
 */
#include "framework/diagnostics/trace_channel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The viewer's side: the objects it makes, held until it goes.
class Viewer {
public:
    Viewer(bool canWrite, bool dataReady, bool buffer) {
        if (canWrite)
            canWrite_ = platform::CreateNamedEvent(kTraceCanWriteEvent);
        if (dataReady)
            dataReady_ = platform::CreateNamedEvent(kTraceDataReadyEvent);
        if (buffer)
            buffer_ = platform::CreateOrOpenSharedMemory(kTraceBufferName, kTraceBufferBytes);
    }
    ~Viewer() {
        // Handles that the flags left out are still null here, so the close calls are relied on to
        // accept null.
        platform::CloseSharedMemory(buffer_);
        platform::CloseNamedEvent(dataReady_);
        platform::CloseNamedEvent(canWrite_);
    }

    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    bool Complete() const { return canWrite_ && dataReady_; }

private:
    platform::NamedEventHandle canWrite_ = nullptr;
    platform::NamedEventHandle dataReady_ = nullptr;
    platform::SharedMemoryHandle buffer_ = nullptr;
};

bool BufferExists() {
    // The handle is closed before the answer is given and just its value is compared, so the probe
    // does not keep the buffer alive.
    platform::SharedMemoryHandle buffer = platform::OpenSharedMemory(kTraceBufferName);
    platform::CloseSharedMemory(buffer);
    return buffer != nullptr;
}

void ExpectHoldsNothing(const TraceChannelState& channel) {
    EXPECT_FALSE(channel.open);
    EXPECT_EQ(channel.canWrite, nullptr);
    EXPECT_EQ(channel.dataReady, nullptr);
    EXPECT_EQ(channel.buffer, nullptr);
    EXPECT_EQ(channel.view, nullptr);
}

// Without both events the channel stays closed and makes no buffer.
TEST(TraceChannel, WithoutAViewerNothingIsHeldOrMade) {
    const struct {
        bool canWrite, dataReady;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        Viewer viewer(c.canWrite, c.dataReady, false);
        OpenTraceChannel();
        ExpectHoldsNothing(TraceChannel());
        EXPECT_FALSE(BufferExists()) << c.canWrite << c.dataReady;
        CloseTraceChannel();
        ExpectHoldsNothing(TraceChannel());
    }
}

// With a viewer the process holds both events and a writable view of the
// buffer, the viewer's own or one it makes; at close it lets go of all.
TEST(TraceChannel, AttachesToARunningViewerAndLetsGoAtClose) {
    for (bool viewerMadeBuffer : {false, true}) {
        Viewer viewer(true, true, viewerMadeBuffer);
        ASSERT_TRUE(viewer.Complete());
        OpenTraceChannel();
        const TraceChannelState& channel = TraceChannel();
        ASSERT_TRUE(channel.open);
        EXPECT_NE(channel.canWrite, nullptr);
        EXPECT_NE(channel.dataReady, nullptr);
        ASSERT_NE(channel.buffer, nullptr);
        ASSERT_NE(channel.view, nullptr);

        // A second view, opened by name, shows that the channel's view is the named memory and not
        // a private block. The 6 bytes copied are five letters and the terminator.
        platform::SharedMemoryHandle seen = platform::OpenSharedMemory(kTraceBufferName);
        void* seenView = platform::MapSharedView(seen, kTraceViewBytes);
        ASSERT_NE(seenView, nullptr);
        std::memcpy(channel.view, "trace", 6);
        EXPECT_STREQ(static_cast<const char*>(seenView), "trace");
        static_cast<char*>(channel.view)[kTraceViewBytes - 1] = 1;
        platform::UnmapSharedView(seenView, kTraceViewBytes);
        // This handle has to go before BufferExists is asked below, or it would keep the buffer
        // alive itself.
        platform::CloseSharedMemory(seen);

        CloseTraceChannel();
        ExpectHoldsNothing(TraceChannel());
        EXPECT_EQ(BufferExists(), viewerMadeBuffer);
    }
    EXPECT_FALSE(BufferExists());
}

TEST(TraceChannel, OpeningTwiceHoldsOneSetAndClosingTwiceIsHarmless) {
    Viewer viewer(true, true, false);
    OpenTraceChannel();
    // A copy, because a reference would follow the second opening and be compared with itself.
    TraceChannelState first = TraceChannel();
    OpenTraceChannel();
    EXPECT_EQ(TraceChannel().view, first.view);
    EXPECT_EQ(TraceChannel().buffer, first.buffer);
    CloseTraceChannel();
    CloseTraceChannel();
    ExpectHoldsNothing(TraceChannel());
}

} // namespace
