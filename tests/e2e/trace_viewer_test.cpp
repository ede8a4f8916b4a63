// The launcher and a trace viewer: this program plays the viewer, makes the
// viewer's named objects as a case asks, and starts the launcher, whose
// stand-in application keeps it waiting a while. Meanwhile it looks at what
// the launcher holds of the channel; when the launcher has ended, at what is
// left.

#include "e2e_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr char kCanWrite[] = "VT_TRACER_CAN_WRITE";
constexpr char kDataReady[] = "VT_TRACER_DATA_READY";
constexpr char kBuffer[] = "VT_TRACER_BUFFER";
constexpr char kMarker[] = "trace viewer's buffer";

bool EventExists(const char* name) {
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
    if (event)
        CloseHandle(event);
    return event != nullptr;
}

bool BufferExists() {
    HANDLE buffer = OpenFileMappingA(FILE_MAP_READ, FALSE, kBuffer);
    if (buffer)
        CloseHandle(buffer);
    return buffer != nullptr;
}

// Whether the process has a view whose first bytes are the marker.
bool HoldsViewWithMarker(HANDLE process) {
    MEMORY_BASIC_INFORMATION region;
    for (char* at = nullptr; VirtualQueryEx(process, at, &region, sizeof region) == sizeof region;
         at = static_cast<char*>(region.BaseAddress) + region.RegionSize) {
        if (region.Type != MEM_MAPPED || region.State != MEM_COMMIT)
            continue;
        char start[sizeof kMarker] = {};
        SIZE_T read = 0;
        if (ReadProcessMemory(process, region.BaseAddress, start, sizeof start, &read) &&
            read == sizeof start && std::memcmp(start, kMarker, sizeof kMarker) == 0)
            return true;
    }
    return false;
}

// The viewer's objects, made as asked and held until Leave.
class Viewer {
public:
    Viewer(bool canWrite, bool dataReady, bool buffer) {
        if (canWrite)
            canWrite_ = CreateEventA(nullptr, TRUE, FALSE, kCanWrite);
        if (dataReady)
            dataReady_ = CreateEventA(nullptr, TRUE, FALSE, kDataReady);
        if (buffer) {
            buffer_ =
                CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, kBuffer);
            view_ = MapViewOfFile(buffer_, FILE_MAP_WRITE, 0, 0, 0);
            if (view_)
                std::memcpy(view_, kMarker, sizeof kMarker);
        }
    }
    ~Viewer() { Leave(); }

    bool Made(bool canWrite, bool dataReady, bool buffer) const {
        return (canWrite_ != nullptr) == canWrite && (dataReady_ != nullptr) == dataReady &&
               (view_ != nullptr) == buffer;
    }

    // Lets go of everything the viewer holds: what stays is held by others.
    void Leave() {
        if (view_)
            UnmapViewOfFile(view_);
        for (HANDLE handle : {buffer_, dataReady_, canWrite_})
            if (handle)
                CloseHandle(handle);
        view_ = buffer_ = dataReady_ = canWrite_ = nullptr;
    }

private:
    HANDLE canWrite_ = nullptr;
    HANDLE dataReady_ = nullptr;
    HANDLE buffer_ = nullptr;
    void* view_ = nullptr;
};

class TraceViewer : public ::testing::Test {
protected:
    void TearDown() override { CloseStandIns(); }

    // Starts the launcher and waits until it waits for its application.
    PROCESS_INFORMATION StartWaitingLauncher() {
        PROCESS_INFORMATION launcher = Start(LauncherCommandLine(BuiltLauncher(), L""));
        EXPECT_TRUE(WaitUntil(LaunchEventExists)) << "the launcher does not wait";
        return launcher;
    }

    // The application signals after 3 s; the cases look meanwhile.
    ScopedSetting delay_{L"KV_STAND_IN_EVENT_DELAY_MS", L"3000"};
};

TEST_F(TraceViewer, ARunningViewerSeesTheLauncherAttachedUntilItEnds) {
    Viewer viewer(true, true, true);
    ASSERT_TRUE(viewer.Made(true, true, true));
    PROCESS_INFORMATION launcher = StartWaitingLauncher();
    EXPECT_TRUE(HoldsViewWithMarker(launcher.hProcess));
    viewer.Leave();
    EXPECT_TRUE(EventExists(kCanWrite));
    EXPECT_TRUE(EventExists(kDataReady));
    EXPECT_TRUE(BufferExists());
    EXPECT_EQ(WaitForExit(launcher), 0u);
    EXPECT_FALSE(EventExists(kCanWrite));
    EXPECT_FALSE(EventExists(kDataReady));
    EXPECT_FALSE(BufferExists());
}

TEST_F(TraceViewer, WithTheFirstEventOnlyTheLauncherLetsItGoAndMakesNoBuffer) {
    Viewer viewer(true, false, false);
    ASSERT_TRUE(viewer.Made(true, false, false));
    PROCESS_INFORMATION launcher = StartWaitingLauncher();
    EXPECT_FALSE(BufferExists());
    viewer.Leave();
    EXPECT_FALSE(EventExists(kCanWrite));
    EXPECT_EQ(WaitForExit(launcher), 0u);
}

TEST_F(TraceViewer, WithoutAViewerTheLauncherMakesNothing) {
    PROCESS_INFORMATION launcher = StartWaitingLauncher();
    EXPECT_FALSE(EventExists(kCanWrite));
    EXPECT_FALSE(EventExists(kDataReady));
    EXPECT_FALSE(BufferExists());
    EXPECT_EQ(WaitForExit(launcher), 0u);
}

} // namespace
