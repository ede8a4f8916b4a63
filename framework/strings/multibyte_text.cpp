/*
 * Walks narrow text by character instead of by byte, using a bit set of lead bytes to decide how
 * far each step goes. SizeAt makes that decision, CharAt builds the character value from it, and
 * the searches, spans and comparison advance by both. Walks must start on a character boundary,
 * since a byte seen alone does not tell whether it is a trail byte. Sets without lead bytes take
 * shorter byte-wise routes.
 */
#include "framework/strings/multibyte_text.h"

#include "framework/platform/multibyte.h"

#include <cstring>

// Each byte value has one bit: 0x81 (129) is bit 1 of word 4. The 32-bit counter matters, as an
// 8-bit one would wrap at 0xFF and never end the loop.
void LeadByteSet::AddRange(uint8_t first, uint8_t last) {
    for (uint32_t byte = first; byte <= last; ++byte) {
        bits_[byte >> 5] |= 1u << (byte & 31);
        singleByte_ = false;
    }
}

const LeadByteSet& LeadByteSet::OfProcess() {
    // Initialisation of a local static runs once, and other threads arriving meanwhile wait for
    // it.
    static const LeadByteSet leads = [] {
        LeadByteSet read;
        for (uint32_t byte = 0x80; byte <= 0xFF; ++byte)
            if (platform::IsMultiByteLeadByte(static_cast<uint8_t>(byte)))
                read.AddRange(static_cast<uint8_t>(byte), static_cast<uint8_t>(byte));
        return read;
    }();
    return leads;
}

int32_t MultiByteText::SizeAt(int32_t index) const {
    if (leads_.IsLead(text_[index]) && index + 1 < length_ && text_[index + 1] != 0)
        return 2;
    return 1;
}

uint32_t MultiByteText::CharAt(int32_t index) const {
    // Lead byte 0x81 followed by 0x40 gives 0x8140.
    if (SizeAt(index) == 2)
        return static_cast<uint32_t>(text_[index]) << 8 | text_[index + 1];
    return text_[index];
}

bool MultiByteText::InSet(uint32_t ch, const char* set) const {
    // strchr also finds the terminator, so a zero character has to be ruled out first.
    if (leads_.IsSingleByte())
        return ch != 0 && std::strchr(set, static_cast<int>(ch)) != nullptr;
    // The set is itself read as multi-byte text, so a trail byte inside it does not match a
    // single-byte character of the same value.
    MultiByteText members(leads_, set, static_cast<int32_t>(std::strlen(set)));
    for (int32_t i = 0; i < members.Length(); i += members.SizeAt(i))
        if (members.CharAt(i) == ch)
            return true;
    return false;
}

int32_t MultiByteText::LeadingSpan(const char* set) const {
    int32_t index = 0;
    while (index < length_ && InSet(CharAt(index), set))
        index += SizeAt(index);
    return index;
}

int32_t MultiByteText::EndBeforeTrailingSpan(const char* set) const {
    if (leads_.IsSingleByte()) {
        int32_t end = length_;
        while (end > 0 && InSet(text_[end - 1], set))
            --end;
        return end;
    }
    // Character boundaries are only known from the start.
    int32_t end = 0;
    // `end` moves past each character outside the set. For "a b " and a set holding a space it
    // becomes 1, then 3, and the last space leaves it there.
    for (int32_t index = 0; index < length_; index += SizeAt(index))
        if (!InSet(CharAt(index), set))
            end = index + SizeAt(index);
    return end;
}

int32_t MultiByteText::Find(char ch) const {
    // Made unsigned to match CharAt, which yields values from 0 up even for bytes above 0x7F.
    const auto wanted = static_cast<uint8_t>(ch);
    if (leads_.IsSingleByte()) {
        const void* hit = std::memchr(text_, wanted, static_cast<size_t>(length_));
        return hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - text_) : -1;
    }
    for (int32_t index = 0; index < length_; index += SizeAt(index))
        if (CharAt(index) == wanted)
            return index;
    return -1;
}

int32_t CompareMultiByte(const MultiByteText& first, const MultiByteText& second, bool foldCase) {
    int32_t i = 0;
    int32_t j = 0;
    while (i < first.Length() && j < second.Length()) {
        uint32_t a = first.CharAt(i);
        uint32_t b = second.CharAt(j);
        if (foldCase) {
            a = platform::MultiByteCharToLower(a);
            b = platform::MultiByteCharToLower(b);
        }
        if (a != b)
            return a < b ? -1 : 1;
        // Each text advances by its own character size, because folding can make characters of
        // different sizes equal.
        i += first.SizeAt(i);
        j += second.SizeAt(j);
    }
    if (i < first.Length())
        return 1;
    return j < second.Length() ? -1 : 0;
}
