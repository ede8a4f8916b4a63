/*
 * Builds, copies and ends error records and the text holders inside them. Each non-null holder is
 * a separate StringHeap block, so copying a record allocates new holders, while message and detail
 * characters stay shared unless kOwnBuffers asks for duplicates.
 */
#include "framework/threads/exception.h"

TSharedText::TSharedText(const TNarrowString& text)
    : holder_(NewInStringHeap<TNarrowString>(text)) {}

TSharedText::TSharedText(const TSharedText& other)
    : holder_(other.holder_ ? NewInStringHeap<TNarrowString>(*other.holder_) : nullptr) {}

TSharedText::~TSharedText() {
    if (!holder_)
        return;
    // The string is destroyed before its block is freed, since the destructor still needs the
    // holder to let go of its buffer.
    holder_->~TString();
    FreeBlock(holder_);
    holder_ = nullptr;
}

TSharedText TSharedText::CopyOf(const char* text) {
    if (!text || *text == 0)
        return TSharedText();
    return TSharedText(NewInStringHeap<TNarrowString>(text));
}

TSharedText TSharedText::DuplicateOf(const TSharedText& other) {
    if (!other.holder_)
        return TSharedText();
    return TSharedText(NewInStringHeap<TNarrowString>(other.holder_->Duplicate()));
}

// Built from the shared empty string in the start-up stage after the
// out-of-memory handler. A record made before it, or after it is gone at
// exit, shares the empty string directly.

AException::AException(DefaultTag) : text_(TNarrowString()) {}

// Static storage starts zeroed, so before sDefault is constructed its holder reads as null and the
// test picks the temporary empty string.
AException::AException() : text_(sDefault.text_.Get() ? *sDefault.text_.Get() : TNarrowString()) {}

AException::AException(const AException&) : AException() {}

const AException& AException::Default() {
    return sDefault;
}

TException::TException(const char* message, int32_t code)
    : code_(code), message_(TSharedText::CopyOf(message)) {}

TException::TException(const TException& other)
    : AException(other), code_(other.code_), secondCode_(other.secondCode_),
      message_(other.message_), detail_(other.detail_) {}

TException::TException(const TException& other, OwnBuffers)
    : code_(other.code_), secondCode_(other.secondCode_),
      message_(TSharedText::DuplicateOf(other.message_)),
      detail_(TSharedText::DuplicateOf(other.detail_)) {}

// Both sizes assume 4-byte pointers and no virtual functions: five 4-byte fields give 20.
static_assert(sizeof(AException) == 4, "one text pointer");
static_assert(sizeof(TException) == 20, "text, two codes, message, detail");
