#pragma once
// TString: a single pointer to the text of a reference-counted buffer whose
// header stands directly in front of the first character. Copies share the
// buffer; a string copies it only before changing it while another holder
// remains. Every empty string shares one empty buffer per character type.
//
// Reference counts are plain integers: a buffer is used by one thread at a time.
//
// An operation that needs a new, larger or own buffer and cannot get one
// raises (heap_memory.h) and leaves the string as it was.

#include "framework/platform/wide_char.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

struct TStringHeader {
    int32_t length;    // characters, terminator excluded
    uint32_t capacity; // bytes of the character area, terminator included
    int32_t refCount;  // holders of the buffer
};
static_assert(sizeof(TStringHeader) == 12, "the header is three 32-bit words");

// Position meaning "the end" and count meaning "all the rest".
constexpr int32_t kStringEnd = 0x7FFFFFFF;

// Characters of a zero-terminated text before its terminator, at most
// kStringEnd.
template <typename CharT> int32_t TextLength(const CharT* text) {
    if constexpr (std::is_same_v<CharT, char>) {
        size_t length = std::strlen(text);
        return length < size_t{kStringEnd} ? static_cast<int32_t>(length) : kStringEnd;
    } else {
        int32_t length = 0;
        while (length < kStringEnd && text[length] != 0)
            ++length;
        return length;
    }
}

// Trim flags.
constexpr uint32_t kTrimStart = 1;
constexpr uint32_t kTrimEnd = 4;

template <typename CharT> class TString {
    static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, WideChar>,
                  "TString holds narrow or wide text");

public:
    // The other character type, source of the narrow/wide conversions.
    using OtherChar = std::conditional_t<std::is_same_v<CharT, char>, WideChar, char>;

    TString();
    TString(const CharT* text);
    TString(const CharT* text, int32_t count);
    TString(const CharT* base, int32_t offset, int32_t count);
    explicit TString(const OtherChar* text);
    TString(const OtherChar* text, int32_t count);
    // Narrow text only: the decimal text of the value.
    explicit TString(int32_t value);
    explicit TString(int64_t value);
    TString(const TString& other);
    ~TString();

    TString& operator=(const TString& other) {
        Assign(other);
        return *this;
    }
    TString& operator=(const CharT* text) {
        Assign(text);
        return *this;
    }

    // A new string with a buffer of its own holding the same characters.
    TString Duplicate() const;

    void Assign(const TString& other);
    void Assign(const CharT* text);
    void Clear();

    int32_t Length() const { return Header()->length; }
    const CharT* Text() const { return text_; }
    bool IsEmpty() const { return Length() == 0; }
    uint32_t Capacity() const { return Header()->capacity; }
    int32_t RefCount() const { return Header()->refCount; }
    bool SharesBufferWith(const TString& other) const { return text_ == other.text_; }

    // A 4-byte slot of a sequence can hold a string: the slot keeps the text
    // address and one reference to the buffer.
    uint32_t ShareAsSlot() const;
    static TString FromSlot(uint32_t slot);
    static void ReleaseSlot(uint32_t slot);

    // Gives the string a buffer of its own (count 1), of at least the room for
    // `count` characters when `count` is not 0.
    void MakeUnique(int32_t count = 0);
    CharT* GetBuffer();
    void Reserve(int32_t count);
    void SetLength(int32_t count);

    // Editing. Positions at or beyond the length mean the end; counts beyond
    // what is available mean all the rest.
    void InsertChar(int32_t position, CharT ch) {
        TStringHeader* header = Header();
        int32_t length = header->length;
        // Appending to an owned buffer with room needs no move and no growth.
        if (header->refCount == 1 &&
            static_cast<uint32_t>(position) >= static_cast<uint32_t>(length) &&
            header->capacity / sizeof(CharT) > static_cast<uint32_t>(length) + 1) {
            text_[length] = ch;
            text_[length + 1] = 0;
            header->length = length + 1;
            return;
        }
        InsertChars(position, &ch, 1);
    }
    // The source may lie in this string's own buffer.
    void InsertChars(int32_t position, const CharT* source, int32_t count);
    void InsertText(int32_t position, const CharT* text);
    // Narrow text only: the first `count` characters of `other`, which may be
    // this string itself.
    void InsertString(int32_t position, const TString& other, int32_t count);
    // Flags kTrimStart and kTrimEnd; narrow text is read as multi-byte text.
    void Trim(const CharT* set, uint32_t flags);

    // Wide text only.
    void Erase(int32_t position, int32_t count);
    void Truncate(int32_t position);
    TString Substring(int32_t position, int32_t count) const;
    TString Tail(int32_t index) const;
    // Index of the first occurrence of `needle`, or -1; without case, units
    // are compared after upper-case folding.
    int32_t Find(const CharT* needle, bool caseSensitive) const;
    int32_t FindLastDot() const;
    int32_t FindLastOf(const CharT* set) const;
    CharT LastChar() const;
    // Appends the first character of `set` unless the text ends with one of
    // its characters.
    void EnsureEndsWith(const CharT* set);

private:
    TStringHeader* Header() const { return reinterpret_cast<TStringHeader*>(text_) - 1; }
    void Release();
    void AdoptEmpty();
    void GrowFor(int32_t added);
    void TakeOwnCopy(uint32_t capacity);
    void ResizeOwnBuffer(uint32_t capacity);
    bool InOwnBuffer(const CharT* text) const;

    CharT* text_;
};

// Operations that exist for one character type only.
template <> TString<char>::TString(int32_t value);
template <> TString<char>::TString(int64_t value);
template <> void TString<char>::InsertString(int32_t position, const TString& other, int32_t count);
template <> void TString<WideChar>::Erase(int32_t position, int32_t count);
template <> void TString<WideChar>::Truncate(int32_t position);
template <> TString<WideChar> TString<WideChar>::Substring(int32_t position, int32_t count) const;
template <> TString<WideChar> TString<WideChar>::Tail(int32_t index) const;
template <> int32_t TString<WideChar>::Find(const WideChar* needle, bool caseSensitive) const;
template <> int32_t TString<WideChar>::FindLastDot() const;
template <> int32_t TString<WideChar>::FindLastOf(const WideChar* set) const;
template <> WideChar TString<WideChar>::LastChar() const;
template <> void TString<WideChar>::EnsureEndsWith(const WideChar* set);

// Copies a zero-terminated text with its terminator; returns the address of
// the copied terminator, where the next copy may continue.
char* CopyTextEnd(char* destination, const char* source);

// Makes the shared empty narrow and wide buffers; a start-up step. They are
// kept to the end of the process.
void MakeSharedEmptyStrings();

using TNarrowString = TString<char>;
using TWideString = TString<WideChar>;

extern template class TString<char>;
extern template class TString<WideChar>;
