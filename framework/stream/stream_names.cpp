/*
 * Splits names at their first colon, appends decimal indexes, checks XML element names and throws
 * the refusals. Both splitting functions rely on FirstColon, so they agree on where a name
 * divides. NameWithIndex returns an owned string; TWantedName forms the same text in its own
 * buffer and turns to NameWithIndex only when the name is too long for it.
 */
#include "framework/stream/stream_names.h"

#include "framework/strings/multibyte_text.h"
#include "framework/strings/number_text.h"
#include "framework/threads/error_post.h"

#include <cstring>

namespace {

// A name without a ':' byte has no colon, whatever its code page; the walk
// by characters is needed only where a ':' byte may be a trail byte.
int32_t FirstColon(const char* name) {
    if (!std::strchr(name, ':'))
        return -1;
    return MultiByteText(LeadByteSet::OfProcess(), name, TextLength(name)).Find(':');
}

bool IsAsciiLetter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

bool IsNameCharacter(char ch) {
    return IsAsciiLetter(ch) || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.';
}

} // namespace

// The result points into `name` and lives no longer than it; "a:b:c" gives "b:c".
const char* AfterFirstColon(const char* name) {
    int32_t colon = FirstColon(name);
    return colon < 0 ? name : name + colon + 1;
}

TString<char> BeforeFirstColon(const char* name) {
    int32_t colon = FirstColon(name);
    return colon < 0 ? TString<char>(name) : TString<char>(name, colon);
}

// Different pairs can give one text: "Item1" with 2 and "Item" with 12 both become "Item12".
TString<char> NameWithIndex(const char* name, int32_t index) {
    TString<char> result(name);
    if (index != 0) {
        char digits[kInt32TextSize];
        result.InsertChars(kStringEnd, digits, FormatInt32(index, digits));
    }
    return result;
}

// With index 0 `text_` stays the caller's pointer, so `name` must outlive this object.
TWantedName::TWantedName(const char* name, int32_t index) : text_(name) {
    length_ = static_cast<uint32_t>(TextLength(name));
    if (index != 0) {
        // Names of up to 255 bytes pass, which leaves kInt32TextSize bytes for the digits.
        if (length_ < sizeof local_ - kInt32TextSize) {
            std::memcpy(local_, name, length_);
            length_ += FormatInt32(index, local_ + length_);
            text_ = local_;
        } else {
            long_ = NameWithIndex(name, index);
            text_ = long_->Text();
            length_ = static_cast<uint32_t>(long_->Length());
        }
    }
    // "ab" becomes 'a', 'b', 0, 0, as a stored name filled to 4 bytes begins, so
    // RecordView::NameIs can compare whole words.
    char bytes[4] = {};
    std::memcpy(bytes, text_, length_ < 4 ? length_ : 4);
    std::memcpy(&prefix_, bytes, 4);
}

// Bytes outside ASCII and ':' fail the test, as does an empty tag.
bool IsXmlElementName(const TString<char>& tag) {
    const char* text = tag.Text();
    if (tag.IsEmpty() || !(IsAsciiLetter(text[0]) || text[0] == '_'))
        return false;
    for (int32_t i = 1; i < tag.Length(); ++i)
        if (!IsNameCharacter(text[i]))
            return false;
    return true;
}

namespace {

// Reports to no destination, which throws the record.
[[noreturn]] void Refuse(const char* message) {
    TException record(message, 0);
    PostError(MakeDefaultTarget(false), record);
    throw record;
}

} // namespace

void RefuseName() {
    Refuse("The tree stream cannot hold this name");
}

void RefuseText() {
    Refuse("The XML form cannot hold this text");
}

void RefuseWrite() {
    Refuse("The tree stream cannot be written here");
}
