#include "framework/strings/number_text.h"

#include <cstdlib>
#include <cstring>

namespace {

// Two-digit texts of 0 to 99.
constexpr char kTwoDigits[] = "00010203040506070809"
                              "10111213141516171819"
                              "20212223242526272829"
                              "30313233343536373839"
                              "40414243444546474849"
                              "50515253545556575859"
                              "60616263646566676869"
                              "70717273747576777879"
                              "80818283848586878889"
                              "90919293949596979899";

// Writes the digits of `magnitude`, padded with "0" to at least `width`
// digits and, when `group` is set, with a space between groups of three;
// returns the characters written (no terminator).
int32_t WriteDigits(uint64_t magnitude, int32_t width, bool group, char* out) {
    char reversed[32];
    int32_t count = 0;
    int32_t digits = 0;
    if (magnitude < 100) {
        const char* pair = kTwoDigits + 2 * magnitude;
        reversed[count++] = pair[1];
        if (magnitude >= 10)
            reversed[count++] = pair[0];
        digits = count;
    } else {
        auto push = [&](uint32_t digit) {
            if (group && digits > 0 && digits % 3 == 0)
                reversed[count++] = ' ';
            reversed[count++] = static_cast<char>('0' + digit);
            ++digits;
        };
        // A 64-bit division is a library call on a 32-bit processor: once
        // the magnitude fits 32 bits its digits come from 32-bit division.
        for (; magnitude > UINT32_MAX; magnitude /= 10)
            push(static_cast<uint32_t>(magnitude % 10));
        for (uint32_t rest = static_cast<uint32_t>(magnitude); rest != 0; rest /= 10)
            push(rest % 10);
    }
    int32_t written = 0;
    for (; digits + written < width; ++written)
        out[written] = '0';
    while (count > 0)
        out[written++] = reversed[--count];
    return written;
}

uint64_t MagnitudeOf(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

int32_t DecimalDigits(uint32_t magnitude) {
    int32_t digits = 1;
    for (uint32_t bound = 10; digits < 10 && magnitude >= bound; bound *= 10)
        ++digits;
    return digits;
}

} // namespace

// The digits are written in place from the last, two at a time: every
// search of a tree stream by an indexed name formats one.
int32_t FormatInt32(int32_t value, char* buffer) {
    auto magnitude = static_cast<uint32_t>(MagnitudeOf(value));
    const int32_t length = (value < 0 ? 1 : 0) + DecimalDigits(magnitude);
    buffer[0] = '-'; // the digits cover it when there is no sign
    buffer[length] = 0;
    char* at = buffer + length;
    for (; magnitude >= 100; magnitude /= 100) {
        at -= 2;
        std::memcpy(at, kTwoDigits + 2 * (magnitude % 100), 2);
    }
    if (magnitude >= 10)
        std::memcpy(at - 2, kTwoDigits + 2 * magnitude, 2);
    else
        at[-1] = static_cast<char>('0' + magnitude);
    return length;
}

int32_t FormatInt64(int32_t width, char* buffer, int64_t value, uint32_t flags) {
    int32_t written = 0;
    if (value < 0)
        buffer[written++] = '-';
    else if (value > 0 && (flags & kFormatPlusSign))
        buffer[written++] = '+';
    bool group = (flags & kFormatGroupDigits) && width <= 0;
    written += WriteDigits(MagnitudeOf(value), width, group, buffer + written);
    buffer[written] = 0;
    // A sign in front stops the replacement at once.
    if (flags & kFormatBlankZeros)
        for (int32_t i = 0; buffer[i] == '0'; ++i)
            buffer[i] = ' ';
    return written;
}

int64_t ParseInt64(const TString<char>& text) {
    return std::strtoll(text.Text(), nullptr, 10);
}
