/*
 * Pins down which path texts count as absolute: those with a letter A to Z and a colon in front,
 * and those that begin with a full share root. The share pattern, the prefix and drive checks and
 * the share match are tested alone first, then IsAbsolutePath, which has to combine them.
 * Everything works on text alone, so no path needs to exist.
 */
#include "framework/files/path_checks.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Counts up to the terminating zero, so the text must not be null.
std::string ShowPath(const WideChar* text) {
    int32_t length = 0;
    while (text[length] != 0)
        ++length;
    return Show(text, length);
}

TEST(PathChecks, SharePatternIsTheThirtyNineCharacterText) {
    int32_t length = 0;
    while (kSharePattern[length] != 0)
        ++length;
    EXPECT_EQ(length, 39);
    EXPECT_EQ(ShowPath(kSharePattern), "\\\\[^/*/?<>:\"//|\\]+[\\//][^/*/?<>:\"//|\\]+");
}

TEST(PathChecks, RecognisesPrefixesAndDriveLetters) {
    EXPECT_TRUE(HasSharePrefix(KV_WIDE("\\\\a")));
    EXPECT_FALSE(HasSharePrefix(KV_WIDE("\\a")));
    EXPECT_FALSE(HasSharePrefix(KV_WIDE("//a")));
    EXPECT_FALSE(HasSharePrefix(KV_WIDE("")));
    EXPECT_TRUE(HasDriveLetter(KV_WIDE("c:")));
    EXPECT_TRUE(HasDriveLetter(KV_WIDE("Z:\\")));
    EXPECT_FALSE(HasDriveLetter(KV_WIDE("1:")));
    EXPECT_FALSE(HasDriveLetter(KV_WIDE("c")));
    EXPECT_FALSE(HasDriveLetter(KV_WIDE("")));
    EXPECT_FALSE(HasDriveLetter(KV_WIDE("\u00e9:"))); // upper case is still not A to Z
}

TEST(PathChecks, MatchShareGivesTheRootAndWhereItStarts) {
    ShareMatch root = MatchShare(KV_WIDE("\\\\server\\share\\dir"));
    // Two backslashes, "server", a backslash and "share": 2 + 6 + 1 + 5 = 14.
    EXPECT_EQ(root.length, 14);
    EXPECT_EQ(root.start, 0);
    ShareMatch later = MatchShare(KV_WIDE("\\\\\\srv\\share"));
    EXPECT_EQ(later.length, 11);
    // The match skips the first of three backslashes. Such a path isn't absolute, as the root has
    // to start at 0.
    EXPECT_EQ(later.start, 1);
    // A server without a share is no match, which shows as a length of 0 or less.
    EXPECT_LE(MatchShare(KV_WIDE("\\\\srv")).length, 0);
    EXPECT_EQ(MatchShare(KV_WIDE("\\\\SRV/Share")).length, 11);
}

TEST(PathChecks, DecidesWhatIsAbsolute) {
    struct Case {
        const WideChar* path;
        bool absolute;
    };
    const Case cases[] = {
        {KV_WIDE("C:\\x"), true},
        {KV_WIDE("c:/x"), true},
        {KV_WIDE("C:"), true},
        {KV_WIDE("C:x"), true},
        {KV_WIDE("\\x"), false},
        {KV_WIDE("x\\y"), false},
        {KV_WIDE(""), false},
        {KV_WIDE("\\\\srv\\share"), true},
        {KV_WIDE("\\\\srv/share\\dir"), true},
        {KV_WIDE("\\\\srv"), false},
        {KV_WIDE("\\\\\\srv\\share"), false},
        {KV_WIDE("//srv/share"), false},
        {KV_WIDE("\\\\sr?v\\share"), false},
        {KV_WIDE("\\\\sr\"v\\share"), false},
        {KV_WIDE("\\\\srv\\sh|are"), true}, // the root "\\srv\sh" is there
        {KV_WIDE("\\\\c:\\x"), false},
        {KV_WIDE("\u00e9:\\x"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << ShowPath(c.path);
}

} // namespace
