// Posting error records to a window: Windows only, where windows exist.
#if defined(_WIN32)

#include "framework/platform/thread_id.h"
#include "framework/threads/error_post.h"
#include "framework/threads/kernel_objects.h"
#include "framework/threads/quiet_threads.h"
#include "framework/threads/thread.h"

#include "record_receiver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

// WM_APP opens the range left to applications, so no system message can be taken for this one. Its
// value, 32769, also differs from the 33771 of an error record.
constexpr UINT kCloseMessage = WM_APP + 1;

// A thread that owns a window and pumps its messages; the window procedure
// takes the error records and frees them.
class WindowReceiver : public TThread {
public:
    // The event is made before the thread can start, because Open waits on it and Run sets it.
    WindowReceiver() : TThread("WindowReceiver") { ready_.Create(false); }
    ~WindowReceiver() override {
        // Ends the thread when a test returned early from a failed assertion. The event may be
        // closed only after that, since Run uses it.
        Close();
        ready_.Close();
    }

    // Blocks until Run has tried to create the window, so window_ is read only after it was
    // written. The result is null if creation failed, which the caller has to check.
    HWND Open() {
        Start();
        ready_.Wait();
        return window_;
    }

    std::vector<ReceivedMessage> Close() {
        if (HasThread()) {
            // Posted messages are taken in order, so error records that the caller posted earlier
            // are handled before the window goes. After Join nothing writes to received_ any more,
            // and it can be copied without a lock.
            PostMessageA(window_, kCloseMessage, 0, 0);
            Join();
        }
        return received_;
    }

    uint32_t Run() override {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "KvErrorReceiverTest";
        RegisterClassA(&windowClass);
        // Windows delivers a window's messages to the thread that created it, so creation has to
        // happen here and not in Open. HWND_MESSAGE makes a message-only window, which is never
        // shown.
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
        // The static Procedure finds its object through this slot. Messages sent during creation
        // come earlier, see null and fall through to DefWindowProcA. It must be filled before
        // ready_ is set, or an early error record would find no object to store it.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ready_.Set();
        MSG message;
        // GetMessageA gives 0 for WM_QUIT and -1 on an error, and the comparison ends the loop for
        // both.
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
        // Frees the class name so that the next receiver in this process can register it again;
        // the window is already destroyed by then.
        UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
        return 0;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<WindowReceiver*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == kErrorMessage && self) {
            self->received_.push_back(TakeRecord(message, wParam, lParam));
            return 0;
        }
        if (message == kCloseMessage) {
            // Only the thread that created a window may destroy it, which is why closing is asked
            // for by message. PostQuitMessage then ends the loop in Run.
            DestroyWindow(window);
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    TKernelEvent ready_;
    HWND window_ = nullptr;
    std::vector<ReceivedMessage> received_;
};

TEST(PostErrorToWindow, TheWindowGetsMessage33771WithARecordItOwns) {
    WindowReceiver receiver;
    HWND window = receiver.Open();
    ASSERT_NE(window, nullptr);
    PostError(TErrorTarget{kNoTargetThread, window}, "Access is denied.", 5);

    auto received = receiver.Close();
    ASSERT_EQ(received.size(), 1u);
    ExpectErrorRecord(received[0], "Access is denied.", 5);
}

TEST(PostErrorToWindow, AThreadTargetTakesPrecedenceOverAWindow) {
    WindowReceiver window;
    RecordReceiver thread;
    TErrorTarget both{thread.Open(), window.Open()};
    PostError(both, "to the thread", 1);
    // Close lets the window's queue drain before it returns, so an empty list means the record
    // never came, not that it is late.
    EXPECT_TRUE(window.Close().empty());
    auto received = thread.Stop();
    ASSERT_EQ(received.size(), 1u);
    ExpectErrorRecord(received[0], "to the thread", 1);
}

TEST(PostErrorToWindow, AQuietThreadsReportIsDroppedButWithNoDestinationIsThrown) {
    CreateQuietThreadList();
    ASSERT_TRUE(AddQuietThread(platform::CurrentThreadId()));
    WindowReceiver receiver;
    HWND window = receiver.Open();
    EXPECT_NO_THROW(PostError(TErrorTarget{kNoTargetThread, window}, "dropped", 1));
    EXPECT_THROW(PostError(TErrorTarget{kNoTargetThread, nullptr}, "thrown", 2), TException);
    RemoveQuietThread(platform::CurrentThreadId());
    PostError(TErrorTarget{kNoTargetThread, window}, "delivered", 3);
    DestroyQuietThreadList();

    auto received = receiver.Close();
    // The dropped report went to the same window before "delivered" did, so it would show up here
    // as a first element of two.
    ASSERT_EQ(received.size(), 1u);
    ExpectErrorRecord(received[0], "delivered", 3);
}

} // namespace

#endif
