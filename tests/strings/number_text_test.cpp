/*
 * Tests integers turned into text and text turned back into integers. Fixed tables pin the
 * formatting flags and the limits, and a long run of random values compares FormatInt64 with
 * snprintf at every width from 0 to 20. The helpers also check that the returned length is that of
 * the text without its terminator.
 */
#include "framework/strings/number_text.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

std::string Int32Text(int32_t value) {
    char buffer[kInt32TextSize];
    int32_t written = FormatInt32(value, buffer);
    EXPECT_EQ(written, static_cast<int32_t>(std::strlen(buffer)));
    return buffer;
}

std::string Int64Text(int32_t width, int64_t value, uint32_t flags) {
    char buffer[64];
    // Filled with nonzero bytes so that the terminator strlen finds was written by FormatInt64 and
    // is not a zero that happened to be there.
    std::memset(buffer, 'x', sizeof buffer);
    int32_t written = FormatInt64(width, buffer, value, flags);
    EXPECT_EQ(written, static_cast<int32_t>(std::strlen(buffer)));
    return buffer;
}

// The C library's text of the value with at least `width` digits.
std::string LibraryText(int32_t width, int64_t value) {
    char buffer[64];
    // A precision counts digits and not the sign: width 5 with -42 gives -00042, the same rule as
    // FormatInt64. Width 0 needs its own branch, because printf writes nothing at all for the
    // value 0 with precision 0.
    if (width > 0)
        std::snprintf(buffer, sizeof buffer, "%.*" PRId64, width, value);
    else
        std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return buffer;
}

TEST(FormatInt32, Table) {
    struct Case {
        int32_t value;
        const char* text;
    };
    // INT32_MIN is the value whose magnitude does not fit an int32_t, so it cannot be formatted by
    // negating it in that type.
    const Case cases[] = {{0, "0"},
                          {7, "7"},
                          {42, "42"},
                          {-5, "-5"},
                          {100, "100"},
                          {2147483647, "2147483647"},
                          {-99, "-99"},
                          {-100, "-100"},
                          {10, "10"},
                          {INT32_MIN, "-2147483648"},
                          {1000000, "1000000"}};
    for (const Case& c : cases)
        EXPECT_EQ(Int32Text(c.value), c.text);
}

TEST(FormatInt64, WidthsAndFlags) {
    struct Case {
        int32_t width;
        int64_t value;
        uint32_t flags;
        const char* text;
    };
    // The width is a least number of digits; it never cuts, and a negative one acts like 0.
    // kFormatBlankZeros blanks leading zeros only: 1000 stays whole, while the value 0 turns into
    // blanks entirely. kFormatPlusSign leaves 0 without a sign.
    const Case cases[] = {
        {0, INT64_MIN, 0, "-9223372036854775808"},
        {0, INT64_MAX, 0, "9223372036854775807"},
        {5, 42, 0, "00042"},
        {5, -42, 0, "-00042"},
        {2, 12345, 0, "12345"},
        {0, 1234, kFormatGroupDigits, "1 234"},
        {0, 12345, kFormatGroupDigits, "12 345"},
        {0, 999, kFormatGroupDigits, "999"},
        {0, 99, kFormatGroupDigits, "99"},
        {0, -1234567, kFormatGroupDigits, "-1 234 567"},
        {0, INT64_MIN, kFormatGroupDigits, "-9 223 372 036 854 775 808"},
        {6, 1234, kFormatGroupDigits, "001234"}, // a width turns grouping off
        {0, 5, kFormatPlusSign, "+5"},
        {0, 0, kFormatPlusSign, "0"},
        {0, -5, kFormatPlusSign, "-5"},
        {3, 5, kFormatPlusSign, "+005"},
        {0, 0, kFormatBlankZeros, " "},
        {5, 42, kFormatBlankZeros, "   42"},
        {5, 0, kFormatBlankZeros, "     "},
        {5, -42, kFormatBlankZeros, "-00042"}, // a sign in front keeps the zeros
        {5, 42, kFormatBlankZeros | kFormatPlusSign, "+00042"},
        {0, 1000, kFormatBlankZeros, "1000"},
        {-3, 7, 0, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Int64Text(c.width, c.value, c.flags), c.text)
            << c.width << " " << c.value << " " << c.flags;
}

TEST(FormatInt64, MatchesTheCLibraryForEveryWidth) {
    // Values on both sides of a change in digit count, and the limits of both integer types.
    std::vector<int64_t> values = {0,
                                   1,
                                   -1,
                                   9,
                                   10,
                                   99,
                                   100,
                                   -100,
                                   INT64_MAX,
                                   INT64_MIN,
                                   INT64_MIN + 1,
                                   INT32_MAX,
                                   INT32_MIN,
                                   4294967296LL,
                                   -4294967295LL};
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(20260518);
    for (int i = 0; i < 20000; ++i) {
        // Magnitudes of every order, not only the huge ones uniform bits give.
        int64_t value = static_cast<int64_t>(random());
        // Shifting the signed value keeps its sign: a shift by 60 leaves something from -8 to 7, a
        // shift by 0 the full range.
        values.push_back(value >> (random() % 64));
    }
    // The longest value has 19 digits, so width 20 makes even that one take a leading zero. ASSERT
    // stops at the first mismatch instead of reporting thousands.
    for (int64_t value : values)
        for (int32_t width = 0; width <= 20; ++width)
            ASSERT_EQ(Int64Text(width, value, 0), LibraryText(width, value))
                << "value " << value << " width " << width;
}

TEST(ParseInt64, FollowsTheCLibrary) {
    struct Case {
        const char* text;
        int64_t value;
    };
    // Leading blanks are skipped, then one sign may follow, directly before the digits: "- 5"
    // gives 0. Reading is decimal and stops at the first other character, so 0x10 gives 0. A value
    // out of range becomes the nearest limit.
    const Case cases[] = {
        {"  -12abc", -12},
        {"abc", 0},
        {"", 0},
        {"+42", 42},
        {"\t\n 7", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
        {"0x10", 0},
        {"- 5", 0},
        {"007", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseInt64(TString<char>(c.text)), c.value) << '"' << c.text << '"';
}

TEST(NumberStrings, NarrowStringsFromIntegers) {
    // Written as a subtraction because 2147483648 does not fit an int, so INT32_MIN has no plain
    // literal.
    EXPECT_EQ(Show(TString<char>(int32_t{-2147483647 - 1})), "-2147483648");
    EXPECT_EQ(Show(TString<char>(int32_t{0})), "0");
    EXPECT_EQ(Show(TString<char>(int64_t{INT64_MIN})), "-9223372036854775808");
    EXPECT_EQ(Show(TString<char>(int64_t{123456})), "123456");
    TString<char> text(int32_t{42});
    // The number gets a buffer of its own, with a capacity of 8 although the text has two
    // characters.
    EXPECT_EQ(text.Capacity(), 8u);
    EXPECT_EQ(text.RefCount(), 1);
}

} // namespace
