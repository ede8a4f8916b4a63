/*
 * Builds the application's path from pieces of the launcher's own path.
 */
#include "launcher/application_path.h"

TFileName ApplicationPathOf(const TFileName& launcher) {
    TString<WideChar> name = launcher.FileNamePart(false);
    // Comes before the extension is replaced: 'Korvane.Main' becomes 'Korvane.Main-app', whose
    // '.Main-app' then gives way to '.exe'.
    name.InsertText(kStringEnd, KV_WIDE("-app"));
    TFileName::SetExtension(name, KV_WIDE("*"), KV_WIDE("exe"));
    return TFileName(launcher.Folder().Text(), name.Text());
}
