#include "framework/files/file_name.h"
#include "framework/files/growing_text.h"
#include "framework/strings/utf8.h"

#include "program_copy.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

namespace {

using TWide = TString<WideChar>;

#if defined(_WIN32)
const char kProgramName[] = "files_tests.exe";
#else
const char kProgramName[] = "files_tests";
#endif

// The test program's path as the system names it: the build's path (under
// Wine the Unix root is drive Z:), or the one the environment gives a copy.
std::string ExpectedProgramPath() {
    TWide given = ExpectedPathFromEnvironment();
    if (!given.IsEmpty())
        return Show(given);
#if defined(_WIN32)
    std::string path = std::string("Z:") + KV_TEST_PROGRAM;
    for (char& ch : path)
        if (ch == '/')
            ch = '\\';
    return path;
#else
    return KV_TEST_PROGRAM;
#endif
}

std::string Lower(std::string text) {
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find_last_of("\\/"));
}

TEST(ModuleFileName, ModulePathIsThisProgram) {
    const std::string expected = ExpectedProgramPath();
    EXPECT_EQ(Lower(Show(TFileName::ModulePath())), Lower(expected));
    EXPECT_EQ(Lower(Show(TFileName::ModuleFolder())), Lower(FolderOf(expected)));
    EXPECT_EQ(Show(TFileName::ModulePath().FileNamePart(true)), kProgramName);
}

// A copy of this program in a deep folder whose name no ANSI code page holds
// finds its own path whole. Under Wine an image path stays below 260
// characters; elsewhere the path is made longer than that.
TEST(ModuleFileName, CopyInADeepForeignFolderFindsItsPath) {
    namespace fs = std::filesystem;
#if defined(_WIN32)
    const fs::path build = fs::path(L"Z:") / fs::path(KV_TEST_PROGRAM).parent_path();
    constexpr size_t kLongestPath = 255;
#else
    const fs::path build = fs::path(KV_TEST_PROGRAM).parent_path();
    constexpr size_t kLongestPath = 400; // bytes: well over 260 UTF-16 units
#endif
    const fs::path top = build / "module_path_copy";
    const fs::path component = fs::u8path(u8"Ordner-\u00e9\u4e2d");
    fs::path folder = top;
    while ((folder / component / kProgramName).native().size() <= kLongestPath)
        folder /= component;
    const fs::path copy = (folder / kProgramName).make_preferred();
    fs::remove_all(top);
    fs::create_directories(folder);
    fs::copy_file(fs::path(KV_TEST_PROGRAM), copy);
#if !defined(_WIN32)
    TWide wide;
    ASSERT_EQ(WideFromUtf8(copy.c_str(), static_cast<int32_t>(copy.native().size()), wide),
              kUtf8Done);
    ASSERT_GT(wide.Length(), 260);
#endif
    EXPECT_EQ(RunExpectingOwnPath(copy, "ModuleFileName.ModulePathIsThisProgram"), 0);
    fs::remove_all(top);
}

TEST(ModuleFileName, RelativePathsJoinTheProgramFolder) {
    const std::string folder = Lower(FolderOf(ExpectedProgramPath()));
    struct Case {
        const WideChar* relative;
        std::string path;
    };
    const Case cases[] = {
        {KV_WIDE("C:\\abs\\x.dll"), "c:\\abs\\x.dll"},
        {KV_WIDE("d:"), "d:"},
        {KV_WIDE("\\\\srv\\share\\x"), "\\\\srv\\share\\x"},
        {KV_WIDE("sub\\x.dll"), folder + "\\sub\\x.dll"},
        {KV_WIDE("\\x.dll"), folder + "\\x.dll"},
        {KV_WIDE(""), folder},
        {nullptr, folder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lower(Show(TFileName::ModuleRelativePath(c.relative))), c.path) << c.path;
    EXPECT_EQ(Lower(Show(TFileName::CommonResourcePath())), folder + "\\system\\commonrsc.dll");
}

// A query that behaves as the system's module path query does: a text that
// does not fit is cut to the buffer and the buffer's size comes back.
TWide LongPath() {
    TWide path(KV_WIDE("C:"));
    for (int i = 0; i < 70; ++i)
        path.InsertText(kStringEnd, KV_WIDE("\\folder\u00e9\u4e2d"));
    path.InsertText(kStringEnd, KV_WIDE("\\Korvane.exe"));
    return path;
}

int32_t QueryCuttingLikeTheSystem(WideChar* buffer, int32_t capacity) {
    static const TWide path = LongPath();
    int32_t copied = path.Length() < capacity ? path.Length() : capacity - 1;
    for (int32_t i = 0; i < copied; ++i)
        buffer[i] = path.Text()[i];
    buffer[copied] = 0;
    return path.Length() < capacity ? path.Length() : capacity;
}

int32_t QueryNamingItsRoom(WideChar* buffer, int32_t capacity) {
    constexpr int32_t kLength = 1000;
    if (capacity <= kLength)
        return kLength + 1;
    for (int32_t i = 0; i < kLength; ++i)
        buffer[i] = 'a' + i % 26;
    buffer[kLength] = 0;
    return kLength;
}

int32_t QueryFailing(WideChar*, int32_t) {
    return 0;
}

int32_t QueryNeverFitting(WideChar*, int32_t capacity) {
    return capacity;
}

TEST(ModuleFileName, GrowingReadGetsTheWholeText) {
    const TWide expected = LongPath();
    ASSERT_GT(expected.Length(), 2 * 260); // more than one round of growth
    TWide read = ReadGrowingText(QueryCuttingLikeTheSystem, 260);
    EXPECT_EQ(Show(read), Show(expected));

    TWide named = ReadGrowingText(QueryNamingItsRoom, 260);
    EXPECT_EQ(named.Length(), 1000);
    EXPECT_EQ(named.Text()[999], 'a' + 999 % 26);

    EXPECT_TRUE(ReadGrowingText(QueryFailing, 260).IsEmpty());
    EXPECT_TRUE(ReadGrowingText(QueryNeverFitting, 260).IsEmpty());
}

} // namespace
