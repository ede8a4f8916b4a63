/*
 * Checks GetMessageText against the texts in message_texts.txt, id by id, with "***" expected for
 * an id that has none. It also checks that a text from the string resources keeps its address from
 * call to call.
 */
#include "framework/strings/message_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

namespace {

// The texts as message_texts.txt states them (the test runs in its folder).
std::map<int32_t, std::string> StatedTexts() {
    std::map<int32_t, std::string> texts;
    std::ifstream file("message_texts.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at the first space only, so the text may contain blanks itself.
        const size_t space = line.find(' ');
        std::string text = line.substr(space + 1);
        // Turns each written backslash and n into a real line break.
        for (size_t at; (at = text.find("\\n")) != std::string::npos;)
            text.replace(at, 2, "\n");
        texts[std::stoi(line.substr(0, space))] = text;
    }
    return texts;
}

TEST(MessageCatalogue, EveryIdOfTheRangeGivesItsStatedTextOrStars) {
    const std::map<int32_t, std::string> stated = StatedTexts();
    // Also catches a file that could not be opened, which would give an empty map and make the
    // loop expect stars everywhere.
    ASSERT_EQ(stated.size(), 33u);
    for (int32_t id = 17990; id <= 18050; ++id) {
        const auto text = stated.find(id);
        EXPECT_EQ(std::string(GetMessageText(id)), text == stated.end() ? "***" : text->second)
            << id;
    }
}

TEST(MessageCatalogue, IdsFarOutsideTheRangeGiveStars) {
    // 18000 plus or minus 65536 equals 18000 in its low 16 bits, so an id cut to 16 bits would
    // wrongly find a text.
    for (int32_t id : {0, -1, 1, 18000 - 65536, 18000 + 65536, 33771, INT32_MIN, INT32_MAX}) {
        const char* text = GetMessageText(id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_STREQ(text, "***") << id;
    }
}

// The Windows test program carries one string resource (strings.rc); POSIX
// programs carry none.
constexpr int32_t kResourceId = 40001;

TEST(MessageCatalogue, AStringResourceIsCopiedOnceAndKept) {
    const char* first = GetMessageText(kResourceId);
#ifdef _WIN32
    EXPECT_STREQ(first, "A message from the string resources");
#else
    EXPECT_STREQ(first, "***");
#endif
    // Compares the pointers, not the characters: a fresh copy on each call would fail.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(GetMessageText(kResourceId), first);
}

} // namespace
