/*
 * Finds the running module's path and derives its folder and the paths beside it from that. For a
 * module 'C:\app\x.exe', 'data' becomes 'C:\app\data'.
 */
#include "framework/files/file_name.h"

#include "framework/files/growing_text.h"
#include "framework/files/path_checks.h"
#include "framework/platform/module_path.h"

namespace {

// The classic path limit; longer paths take further rounds.
constexpr int32_t kUsualPathRoom = 260;

} // namespace

TFileName TFileName::ModulePath() {
    return TFileName(ReadGrowingText(platform::QueryModulePath, kUsualPathRoom));
}

TFileName TFileName::ModuleFolder() {
    return ModulePath().Folder();
}

// An absolute path is returned as given; null or empty text gives the module's folder itself.
TFileName TFileName::ModuleRelativePath(const WideChar* relative) {
    if (relative && IsAbsolutePath(relative))
        return TFileName(TString<WideChar>(relative));
    TFileName path = ModuleFolder();
    path.AppendComponent(relative);
    return path;
}

TFileName TFileName::CommonResourcePath() {
    return ModuleRelativePath(kCommonResourceLibrary);
}
