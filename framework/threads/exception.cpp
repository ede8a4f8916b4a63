#include "framework/threads/exception.h"

#include <new>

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

namespace {

// The default record, built in place at start-up and never destroyed: its
// destructor would free the text's holder, which a record made later in the
// exit would then read.
alignas(AException) unsigned char gDefaultStorage[sizeof(AException)];
const AException* gDefault = nullptr;

} // namespace

AException::AException(DefaultTag) : text_(TNarrowString()) {}

// A record made before the default is built shares the empty string directly.
AException::AException() : text_(gDefault ? *gDefault->Text() : TNarrowString()) {}

AException::AException(const AException&) : AException() {}

void AException::MakeDefault() {
    if (!gDefault)
        gDefault = ::new (gDefaultStorage) AException(DefaultTag{});
}

const AException& AException::Default() {
    MakeDefault();
    return *gDefault;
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
