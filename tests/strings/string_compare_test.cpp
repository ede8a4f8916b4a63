/*
 * Tests ordinal and case-ignoring comparison with one table for narrow and wide strings, looking
 * only at the sign of each result.
 */
#include "framework/strings/string_compare.h"

#include <gtest/gtest.h>

namespace {

// Keeps the tables independent of how large a nonzero result is.
int Sign(int32_t value) {
    return (value > 0) - (value < 0);
}

TEST(StringCompare, OrdinalAndNoCaseOnBothTypes) {
    struct Case {
        const char* first;
        const char* second;
        int ordinal;
        int noCase;
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},  {"ABC", "abc", -1, 0}, {"abc", "abd", -1, -1},
        {"ab", "abc", -1, -1}, {"", "", 0, 0},        {"", "a", -1, -1},
        {"b", "A", 1, 1},      {"Z", "a", -1, 1}, // lower-case folding: 'z' > 'a'
        {"_", "a", -1, -1},    {"_", "A", 1, -1}, // '_' lies between the cases
        {"\xE9", "e", 1, 1},                      // unsigned: a high byte sorts after ASCII
    };
    for (const Case& c : cases) {
        TString<char> a(c.first);
        TString<char> b(c.second);
        EXPECT_EQ(Sign(CompareOrdinal(a, b)), c.ordinal) << c.first << " " << c.second;
        EXPECT_EQ(Sign(CompareNoCase(a, b)), c.noCase) << c.first << " " << c.second;
        // The same narrow literals build the wide strings. The high byte E9 must still sort after
        // 'e' once widened, so it may not turn negative on the way.
        TString<WideChar> wa(c.first);
        TString<WideChar> wb(c.second);
        EXPECT_EQ(Sign(CompareOrdinal(wa, wb)), c.ordinal) << c.first << " " << c.second;
        EXPECT_EQ(Sign(CompareNoCase(wa, wb)), c.noCase) << c.first << " " << c.second;
    }
}

TEST(StringCompare, WideUnitsCompareUnsigned) {
    // As a signed 16-bit number 0xFF21 would be -223 and sort before 0x41; units compare unsigned.
    const WideChar high[] = {0xFF21, 0};
    const WideChar low[] = {0x0041, 0};
    EXPECT_GT(CompareOrdinal(TString<WideChar>(high), TString<WideChar>(low)), 0);
    EXPECT_LT(CompareOrdinal(TString<WideChar>(low), TString<WideChar>(high)), 0);
}

} // namespace
