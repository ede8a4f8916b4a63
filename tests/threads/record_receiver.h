#pragma once
// A thread with a message loop that takes the error records posted to it,
// keeps what they carried and frees them.

#include "framework/platform/message_post.h"
#include "framework/platform/thread_id.h"
#include "framework/threads/error_post.h"
#include "framework/threads/kernel_objects.h"
#include "framework/threads/thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ReceivedMessage {
    uint32_t message;
    uintptr_t wParam;
    bool hadRecord;
    std::string text;
    int32_t code;
};

// What a posted record carried; frees it, as its receiver must.
inline ReceivedMessage TakeRecord(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    ReceivedMessage received{message, wParam, lParam != 0, "", 0};
    auto* record = reinterpret_cast<TException*>(lParam);
    if (message == kErrorMessage && record) {
        if (record->Message())
            received.text = record->Message()->Text();
        received.code = record->Code();
        delete record;
    }
    return received;
}

// A received message is an error report carrying `text` and `code`.
inline void ExpectErrorRecord(const ReceivedMessage& received, const char* text, int32_t code) {
    EXPECT_EQ(received.message, 33771u);
    EXPECT_EQ(received.wParam, 0u);
    EXPECT_TRUE(received.hadRecord);
    EXPECT_EQ(received.text, text);
    EXPECT_EQ(received.code, code);
}

class RecordReceiver : public TThread {
public:
    static constexpr uint32_t kStopMessage = 0x8000 + 1;

    RecordReceiver() : TThread("RecordReceiver") { ready_.Create(false); }
    ~RecordReceiver() override {
        Stop();
        ready_.Close();
    }

    // Starts the loop and waits until posts to it succeed.
    uint32_t Open() {
        Start();
        ready_.Wait();
        return id_;
    }

    // Ends the loop once it has taken everything posted before.
    std::vector<ReceivedMessage> Stop() {
        if (HasThread()) {
            platform::PostToThread(id_, kStopMessage, 0, 0);
            Join();
        }
        return received_;
    }

    uint32_t Run() override {
        id_ = platform::CurrentThreadId();
        platform::OpenThreadMessageQueue();
        ready_.Set();
        platform::ThreadMessage message;
        while (platform::WaitForThreadMessage(&message) && message.message != kStopMessage)
            received_.push_back(TakeRecord(message.message, message.wParam, message.lParam));
        return 0;
    }

private:
    TKernelEvent ready_;
    uint32_t id_ = 0;
    std::vector<ReceivedMessage> received_;
};
