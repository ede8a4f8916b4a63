#include "framework/strings/tstring.h"

#include "framework/memory/block.h"
#include "framework/memory/heap_memory.h"
#include "framework/platform/code_page.h"
#include "framework/strings/multibyte_text.h"
#include "framework/strings/number_text.h"
#include "framework/strings/string_code_page.h"

#include <cstddef>
#include <cstring>
#include <cwctype>

namespace {

// Rounds up to a multiple of 8, at least 8. Counts here stay far below 2^63.
constexpr uint64_t RoundUp8(uint64_t count) {
    return count == 0 ? 8 : (count + 7) & ~uint64_t{7};
}

// Capacity in bytes of a buffer built for exactly `count` characters.
template <typename CharT> uint32_t CapacityFor(int64_t count) {
    return CheckedSize(RoundUp8((static_cast<uint64_t>(count) + 1) * sizeof(CharT)), 1);
}

uint32_t BlockBytesFor(uint32_t capacity) {
    return CheckedSize(capacity, 1, sizeof(TStringHeader));
}

TStringHeader* HeaderOf(void* text) {
    return static_cast<TStringHeader*>(text) - 1;
}

// A new buffer with reference count 1; the caller writes the characters and
// the terminator.
template <typename CharT> CharT* NewBuffer(uint32_t capacity, int32_t length) {
    auto* header = static_cast<TStringHeader*>(AllocateMemory(StringHeap, BlockBytesFor(capacity)));
    header->length = length;
    header->capacity = capacity;
    header->refCount = 1;
    return reinterpret_cast<CharT*>(header + 1);
}

template <typename CharT> CharT* CopyToNewBuffer(const CharT* source, int32_t count) {
    if (count < 0)
        count = 0;
    CharT* text = NewBuffer<CharT>(CapacityFor<CharT>(count), count);
    BlockCopy(count * static_cast<int32_t>(sizeof(CharT)), source, text);
    text[count] = 0;
    return text;
}

template <typename CharT> bool InSet(CharT ch, const CharT* set) {
    for (; *set != 0; ++set)
        if (*set == ch)
            return true;
    return false;
}

// Trimming spans: wide text unit by unit, narrow text as multi-byte text of
// the process's code page.
int32_t LeadingSpan(const WideChar* text, int32_t length, const WideChar* set) {
    int32_t index = 0;
    while (index < length && InSet(text[index], set))
        ++index;
    return index;
}

int32_t EndBeforeTrailingSpan(const WideChar* text, int32_t length, const WideChar* set) {
    while (length > 0 && InSet(text[length - 1], set))
        --length;
    return length;
}

int32_t LeadingSpan(const char* text, int32_t length, const char* set) {
    return MultiByteText(LeadByteSet::OfProcess(), text, length).LeadingSpan(set);
}

int32_t EndBeforeTrailingSpan(const char* text, int32_t length, const char* set) {
    return MultiByteText(LeadByteSet::OfProcess(), text, length).EndBeforeTrailingSpan(set);
}

int32_t FindExact(const WideChar* text, int32_t length, const WideChar* needle) {
    int32_t needleLength = TextLength(needle);
    for (int32_t start = 0; start + needleLength <= length; ++start)
        if (std::memcmp(text + start, needle, needleLength * sizeof(WideChar)) == 0)
            return start;
    return -1;
}

WideChar FoldUpper(WideChar unit) {
    return static_cast<WideChar>(std::towupper(static_cast<std::wint_t>(unit)));
}

// Case-insensitive search: both texts folded to upper case unit by unit.
int32_t FindFolded(const WideChar* text, int32_t length, const WideChar* needle) {
    if (*needle == 0)
        return 0;
    const WideChar first = FoldUpper(*needle);
    for (int32_t start = 0; start < length; ++start) {
        if (FoldUpper(text[start]) != first)
            continue;
        int32_t matched = 1;
        while (needle[matched] != 0 && start + matched < length &&
               FoldUpper(text[start + matched]) == FoldUpper(needle[matched]))
            ++matched;
        if (needle[matched] == 0)
            return start;
        // No later start fits once the text ran out.
        if (start + matched >= length)
            return -1;
    }
    return -1;
}

// The shared empty buffers. The pointers are constant-initialised, so a
// string made before the start-up stage below still finds its buffer; the
// stage objects build both buffers at start-up otherwise.
template <typename CharT> CharT* gEmptyText = nullptr;

// The framework's own hold on each shared empty buffer. Reference counts are
// plain integers, yet empty strings are made and dropped on every thread, so
// concurrent updates of these two counts can be lost: the hold is large enough
// that lost updates never bring a count to zero. The buffers are kept to the
// end of the process, so strings released late during exit still find them.
constexpr int32_t kEmptyBufferHold = 0x10000000;

template <typename CharT> CharT* SharedEmptyText() {
    if (!gEmptyText<CharT>) {
        CharT* text = CopyToNewBuffer<CharT>(nullptr, 0);
        HeaderOf(text)->refCount = kEmptyBufferHold;
        gEmptyText<CharT> = text;
    }
    return gEmptyText<CharT>;
}

// Wide from narrow: through the code page converter when the code page needs
// one, otherwise byte by byte up to the first zero byte.
WideChar* WidenToNewBuffer(const char* source, int32_t count) {
    WideChar* text = NewBuffer<WideChar>(CapacityFor<WideChar>(count), 0);
    int32_t length = 0;
    if (ConvertsByteByByte()) {
        while (length < count && source[length] != 0) {
            text[length] = static_cast<unsigned char>(source[length]);
            ++length;
        }
    } else {
        length = platform::MultiByteToWide(StringCodePage, source, count, text, count);
        if (length < 0)
            length = 0;
    }
    text[length] = 0;
    HeaderOf(text)->length = length;
    return text;
}

// Narrow from wide: through the code page converter when the code page needs
// one, otherwise the low 8 bits of each character up to the first character
// whose low 8 bits are zero.
char* NarrowToNewBuffer(const WideChar* source, int32_t count) {
    uint32_t capacity = CheckedSize(RoundUp8(2 * static_cast<uint64_t>(count) + 1), 1);
    char* text = NewBuffer<char>(capacity, 0);
    int32_t length = 0;
    if (ConvertsByteByByte()) {
        while (length < count && (source[length] & 0xFF) != 0) {
            text[length] = static_cast<char>(source[length] & 0xFF);
            ++length;
        }
    } else {
        int32_t limit = static_cast<int32_t>(capacity - 1);
        length = platform::WideToMultiByte(StringCodePage, source, count, text, limit);
        if (length < 0 || length > limit)
            length = 0;
    }
    text[length] = 0;
    HeaderOf(text)->length = length;
    return text;
}

template <typename To, typename From> To* ConvertToNewBuffer(const From* source, int32_t count) {
    if constexpr (std::is_same_v<To, WideChar>)
        return WidenToNewBuffer(source, count);
    else
        return NarrowToNewBuffer(source, count);
}

} // namespace

void MakeSharedEmptyStrings() {
    SharedEmptyText<char>();
    SharedEmptyText<WideChar>();
}

template <typename CharT> TString<CharT>::TString() {
    AdoptEmpty();
}

template <typename CharT> TString<CharT>::TString(const CharT* text) {
    if (text)
        text_ = CopyToNewBuffer(text, TextLength(text));
    else
        AdoptEmpty();
}

template <typename CharT> TString<CharT>::TString(const CharT* text, int32_t count) {
    text_ = CopyToNewBuffer(text, count);
}

template <typename CharT>
TString<CharT>::TString(const CharT* base, int32_t offset, int32_t count)
    : TString(base + offset, count) {}

template <typename CharT> TString<CharT>::TString(const OtherChar* text) {
    if (text)
        text_ = ConvertToNewBuffer<CharT>(text, TextLength(text));
    else
        AdoptEmpty();
}

template <typename CharT> TString<CharT>::TString(const OtherChar* text, int32_t count) {
    if (text && count > 0)
        text_ = ConvertToNewBuffer<CharT>(text, count);
    else
        AdoptEmpty();
}

template <> TString<char>::TString(int32_t value) {
    char digits[kInt32TextSize];
    text_ = CopyToNewBuffer(digits, FormatInt32(value, digits));
}

template <> TString<char>::TString(int64_t value) {
    char digits[kInt64TextSize];
    text_ = CopyToNewBuffer(digits, FormatInt64(0, digits, value, 0));
}

template <typename CharT> TString<CharT>::TString(const TString& other) : text_(other.text_) {
    ++Header()->refCount;
}

template <typename CharT> TString<CharT>::~TString() {
    Release();
}

template <typename CharT> void TString<CharT>::Release() {
    if (text_ && --Header()->refCount == 0)
        FreeBlock(Header());
    text_ = nullptr;
}

template <typename CharT> void TString<CharT>::AdoptEmpty() {
    text_ = SharedEmptyText<CharT>();
    ++Header()->refCount;
}

template <typename CharT> uint32_t TString<CharT>::ShareAsSlot() const {
    ++Header()->refCount;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text_));
}

template <typename CharT> TString<CharT> TString<CharT>::FromSlot(uint32_t slot) {
    TString shared;
    shared.Release();
    shared.text_ = reinterpret_cast<CharT*>(static_cast<uintptr_t>(slot));
    ++shared.Header()->refCount;
    return shared;
}

template <typename CharT> void TString<CharT>::ReleaseSlot(uint32_t slot) {
    TString held = FromSlot(slot);
    --held.Header()->refCount;
}

template <typename CharT> TString<CharT> TString<CharT>::Duplicate() const {
    return TString(text_, Length());
}

template <typename CharT> void TString<CharT>::Assign(const TString& other) {
    if (this == &other)
        return;
    ++other.Header()->refCount;
    Release();
    text_ = other.text_;
}

template <typename CharT> void TString<CharT>::Assign(const CharT* text) {
    if (!text || *text == 0) {
        Clear();
        return;
    }
    CharT* copy = CopyToNewBuffer(text, TextLength(text));
    Release();
    text_ = copy;
}

template <typename CharT> void TString<CharT>::Clear() {
    Release();
    AdoptEmpty();
}

template <typename CharT> void TString<CharT>::MakeUnique(int32_t count) {
    if (RefCount() == 1)
        return;
    uint32_t capacity = Capacity();
    if (count != 0 && CapacityFor<CharT>(count) > capacity)
        capacity = CapacityFor<CharT>(count);
    TakeOwnCopy(capacity);
}

// The old buffer stays held until the copy exists, so a refused block leaves
// this string as it was. `capacity` is at least the old one.
template <typename CharT> void TString<CharT>::TakeOwnCopy(uint32_t capacity) {
    TStringHeader* old = Header();
    auto* fresh = static_cast<TStringHeader*>(AllocateMemory(StringHeap, BlockBytesFor(capacity)));
    BlockCopy(static_cast<int32_t>(sizeof(TStringHeader) + old->capacity), old, fresh);
    fresh->capacity = capacity;
    fresh->refCount = 1;
    --old->refCount;
    text_ = reinterpret_cast<CharT*>(fresh + 1);
}

// A refused block leaves the buffer as it was.
template <typename CharT> void TString<CharT>::ResizeOwnBuffer(uint32_t capacity) {
    auto* header = static_cast<TStringHeader*>(
        ReallocateMemory(StringHeap, Header(), BlockBytesFor(capacity)));
    header->capacity = capacity;
    text_ = reinterpret_cast<CharT*>(header + 1);
}

template <typename CharT> CharT* TString<CharT>::GetBuffer() {
    MakeUnique(0);
    return text_;
}

template <typename CharT> void TString<CharT>::Reserve(int32_t count) {
    MakeUnique(count > 0 ? count : 0);
    if (count < 0)
        return;
    uint64_t needed = (static_cast<uint64_t>(count) + 1) * sizeof(CharT);
    if (Capacity() < needed)
        ResizeOwnBuffer(CapacityFor<CharT>(count));
}

template <typename CharT> void TString<CharT>::SetLength(int32_t count) {
    int32_t capacityChars = static_cast<int32_t>(Capacity() / sizeof(CharT));
    if (count >= capacityChars)
        return;
    MakeUnique(0);
    if (count < 0) {
        // The writer left a terminator; a writer that did not gets one in
        // the last character of the buffer.
        count = 0;
        while (count < capacityChars - 1 && text_[count] != 0)
            ++count;
    }
    text_[count] = 0;
    Header()->length = count;
}

// Gives the string a buffer of its own with room for `added` more
// characters: a full buffer grows to the new length plus a tenth of the old
// one, rounded up to 8 characters. A refused growth leaves the string as it
// was.
template <typename CharT> void TString<CharT>::GrowFor(int32_t added) {
    int64_t length = Length();
    if (Capacity() / sizeof(CharT) > static_cast<uint64_t>(length + added)) {
        MakeUnique(0);
        return;
    }
    uint64_t chars = RoundUp8(static_cast<uint64_t>(length + length / 10 + added + 1));
    uint32_t capacity = CheckedSize(chars, sizeof(CharT));
    if (RefCount() != 1)
        TakeOwnCopy(capacity);
    else
        ResizeOwnBuffer(capacity);
}

template <typename CharT> bool TString<CharT>::InOwnBuffer(const CharT* text) const {
    const uintptr_t at = reinterpret_cast<uintptr_t>(text);
    const uintptr_t start = reinterpret_cast<uintptr_t>(text_);
    return at >= start && at - start < Capacity();
}

template <typename CharT>
void TString<CharT>::InsertChars(int32_t position, const CharT* source, int32_t count) {
    if (count <= 0)
        return;
    if (InOwnBuffer(source)) {
        // The growth may free the buffer and the move shifts the source:
        // insert from a copy of its own.
        TString copy(source, count);
        InsertChars(position, copy.Text(), count);
        return;
    }
    int32_t length = Length();
    if (static_cast<uint32_t>(position) > static_cast<uint32_t>(length))
        position = length;
    GrowFor(count);
    constexpr int32_t unit = sizeof(CharT);
    BlockMove((length - position + 1) * unit, text_ + position, text_ + position + count);
    BlockCopy(count * unit, source, text_ + position);
    Header()->length = length + count;
}

template <typename CharT> void TString<CharT>::InsertText(int32_t position, const CharT* text) {
    if (text)
        InsertChars(position, text, TextLength(text));
}

template <typename CharT> void TString<CharT>::Trim(const CharT* set, uint32_t flags) {
    if (!set)
        return;
    if (flags & kTrimStart) {
        int32_t leading = LeadingSpan(text_, Length(), set);
        if (leading > 0) {
            MakeUnique(0);
            int32_t rest = Length() - leading;
            BlockMove((rest + 1) * static_cast<int32_t>(sizeof(CharT)), text_ + leading, text_);
            Header()->length = rest;
        }
    }
    if (flags & kTrimEnd) {
        int32_t end = EndBeforeTrailingSpan(text_, Length(), set);
        if (end == Length())
            return;
        MakeUnique(0);
        text_[end] = 0;
        Header()->length = end;
    }
}

template <>
void TString<char>::InsertString(int32_t position, const TString& other, int32_t count) {
    uint32_t available = static_cast<uint32_t>(other.Length());
    int32_t taken = static_cast<int32_t>(
        static_cast<uint32_t>(count) < available ? static_cast<uint32_t>(count) : available);
    InsertChars(position, other.Text(), taken);
}

template <> void TString<WideChar>::Erase(int32_t position, int32_t count) {
    int32_t length = Length();
    if (static_cast<uint32_t>(position) >= static_cast<uint32_t>(length) || count <= 0)
        return;
    int32_t removed = count < length - position ? count : length - position;
    MakeUnique(0);
    int32_t rest = length - position - removed;
    BlockMove((rest + 1) * static_cast<int32_t>(sizeof(WideChar)), text_ + position + removed,
              text_ + position);
    Header()->length = length - removed;
}

template <> void TString<WideChar>::Truncate(int32_t position) {
    if (static_cast<uint32_t>(position) <= static_cast<uint32_t>(Length()))
        Erase(position, kStringEnd);
}

template <> TString<WideChar> TString<WideChar>::Substring(int32_t position, int32_t count) const {
    int32_t length = Length();
    if (position < 0 || position >= length || count <= 0)
        return TString(text_, 0);
    int32_t taken = count < length - position ? count : length - position;
    return TString(text_, position, taken);
}

template <> TString<WideChar> TString<WideChar>::Tail(int32_t index) const {
    return Substring(index, kStringEnd);
}

template <> int32_t TString<WideChar>::Find(const WideChar* needle, bool caseSensitive) const {
    if (!needle)
        return -1;
    return caseSensitive ? FindExact(text_, Length(), needle) : FindFolded(text_, Length(), needle);
}

template <> int32_t TString<WideChar>::FindLastDot() const {
    static const WideChar kDot[] = {'.', 0};
    return FindLastOf(kDot);
}

template <> int32_t TString<WideChar>::FindLastOf(const WideChar* set) const {
    if (!set)
        return -1;
    for (int32_t index = Length() - 1; index >= 0; --index)
        if (InSet(text_[index], set))
            return index;
    return -1;
}

template <> WideChar TString<WideChar>::LastChar() const {
    return IsEmpty() ? WideChar{0} : text_[Length() - 1];
}

template <> void TString<WideChar>::EnsureEndsWith(const WideChar* set) {
    if (!set || *set == 0)
        return;
    if (!IsEmpty() && InSet(LastChar(), set))
        return;
    InsertChar(kStringEnd, *set);
}

char* CopyTextEnd(char* destination, const char* source) {
    while ((*destination = *source) != 0) {
        ++destination;
        ++source;
    }
    return destination;
}

template class TString<char>;
template class TString<WideChar>;
