#pragma once
// Error records. An AException holds a text; a TException adds the error
// codes, a message and a detail. Each text is a holder of its own in
// StringHeap that shares a reference to a string buffer, so copying a record
// shares its buffers instead of copying characters.
//
// A TException is thrown by value and caught as TException or AException.
// One posted to a thread or a window (see error_post.h) is made on the heap
// and belongs to its receiver, who ends it with `delete`.

#include "framework/memory/heap_memory.h"
#include "framework/strings/tstring.h"

#include <cstdint>

// One pointer to a heap-held narrow string, or null for no text.
class TSharedText {
public:
    TSharedText() = default;
    // A new holder sharing the buffer of `text`.
    explicit TSharedText(const TNarrowString& text);
    // A new holder sharing the buffer of `other`'s text, or null like it.
    TSharedText(const TSharedText& other);
    ~TSharedText();
    TSharedText& operator=(const TSharedText&) = delete;

    // A holder with its own copy of `text`; null for null or empty text.
    static TSharedText CopyOf(const char* text);
    // A holder with its own copy of `other`'s text, or null like it.
    static TSharedText DuplicateOf(const TSharedText& other);

    const TNarrowString* Get() const { return holder_; }

private:
    explicit TSharedText(TNarrowString* holder) : holder_(holder) {}

    TNarrowString* holder_ = nullptr;
};

class AException : public TStringHeapObject {
public:
    // Shares the text of the process-wide default AException.
    AException();
    AException(const AException& other);
    AException& operator=(const AException&) = delete;

    const TNarrowString* Text() const { return text_.Get(); }

    // The process-wide default, whose text is the shared empty string.
    static const AException& Default();
    // Builds the default, a start-up step; nothing when it is built. It lives
    // in storage that is never destroyed and keeps its text to the end of
    // the process, like the empty string it shares, so that records made
    // after the last teardowns still find it.
    static void MakeDefault();

private:
    struct DefaultTag {};
    explicit AException(DefaultTag);

    TSharedText text_;
};

class TException : public AException {
public:
    explicit TException(const char* message, int32_t code = 0);
    TException(const TException& other);
    // A copy whose message and detail have buffers of their own, for a
    // record that another thread is to own.
    enum OwnBuffers { kOwnBuffers };
    TException(const TException& other, OwnBuffers);

    // An operating-system error code or 0.
    int32_t Code() const { return code_; }
    int32_t SecondCode() const { return secondCode_; }
    // Null when the record was made without message text.
    const TNarrowString* Message() const { return message_.Get(); }
    const TNarrowString* Detail() const { return detail_.Get(); }

private:
    int32_t code_;
    int32_t secondCode_ = 0;
    TSharedText message_;
    TSharedText detail_;
};
