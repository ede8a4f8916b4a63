#pragma once
// Narrow text read as multi-byte text: a lead byte and the byte after it form
// one double-byte character, so a trail byte is never taken for a character
// of its own. The lead bytes come from the process's code page; tests build
// their own sets to stand for a double-byte code page.

#include <cstdint>

class LeadByteSet {
public:
    // A set without lead bytes: every character is one byte.
    LeadByteSet() = default;

    // Adds the lead bytes `first` to `last`.
    void AddRange(uint8_t first, uint8_t last);
    bool IsLead(uint8_t byte) const { return (bits_[byte >> 5] >> (byte & 31)) & 1; }
    bool IsSingleByte() const { return singleByte_; }

    // The lead bytes of the process's ANSI code page, read once.
    static const LeadByteSet& OfProcess();

private:
    uint32_t bits_[8] = {};
    bool singleByte_ = true;
};

// Characters of a narrow text of `length` bytes. A lead byte is a character of
// its own when no non-zero byte follows it inside the text.
class MultiByteText {
public:
    MultiByteText(const LeadByteSet& leads, const char* text, int32_t length)
        : leads_(leads), text_(reinterpret_cast<const uint8_t*>(text)), length_(length) {}

    int32_t Length() const { return length_; }
    // Bytes of the character at byte index `index` (1 or 2).
    int32_t SizeAt(int32_t index) const;
    // The character at `index`: a byte, or lead byte * 256 + trail byte.
    uint32_t CharAt(int32_t index) const;

    // Bytes of the leading characters that occur in the zero-terminated `set`.
    int32_t LeadingSpan(const char* set) const;
    // Byte index just after the last character that does not occur in `set`;
    // 0 when all do.
    int32_t EndBeforeTrailingSpan(const char* set) const;
    // Byte index of the first single-byte character `ch`, or -1.
    int32_t Find(char ch) const;

private:
    bool InSet(uint32_t ch, const char* set) const;

    const LeadByteSet& leads_;
    const uint8_t* text_;
    int32_t length_;
};

// Compares two narrow texts character by character as unsigned values, after
// lower-case folding when `foldCase` is set; negative, zero or positive.
int32_t CompareMultiByte(const MultiByteText& first, const MultiByteText& second, bool foldCase);
