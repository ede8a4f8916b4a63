/*
 * Checks the mapping from a launcher's path to that of the application: the folder is kept and the
 * file name is rebuilt with the extension .exe.
 */
#include "launcher/application_path.h"

#include "test_text.h"

#include <gtest/gtest.h>

namespace {

// An extension is replaced whatever its case, so K.EXE gives K-app.exe, and a name without one
// gains it. Folder and name are joined by a backslash even after C:/Apps.
TEST(ApplicationPathOf, BaseNameWithAppAndExeInTheLaunchersFolder) {
    const struct {
        const WideChar* launcher;
        const char* application;
    } cases[] = {
        {KV_WIDE("C:\\Apps\\Korvane.exe"), "C:\\Apps\\Korvane-app.exe"},
        {KV_WIDE("C:\\Apps\\Korvane.Main.exe"), "C:\\Apps\\Korvane.exe"},
        {KV_WIDE("C:\\Apps\\Korvane"), "C:\\Apps\\Korvane-app.exe"},
        {KV_WIDE("C:\\My Apps\\K.EXE"), "C:\\My Apps\\K-app.exe"},
        {KV_WIDE("C:/Apps/Korvane.exe"), "C:/Apps\\Korvane-app.exe"},
        {KV_WIDE("C:\\Korvane.exe"), "C:\\Korvane-app.exe"},
        {KV_WIDE("\\\\srv\\share\\Korvane.exe"), "\\\\srv\\share\\Korvane-app.exe"},
        {KV_WIDE("C:\\\u65E5\u672C\\\u00C4.exe"), "C:\\\\u65E5\\u672C\\\\u00C4-app.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(ApplicationPathOf(TFileName(TString<WideChar>(c.launcher)))), c.application)
            << Show(TString<WideChar>(c.launcher));
}

} // namespace
