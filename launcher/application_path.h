#pragma once
// The application executable beside the launcher.

#include "framework/files/file_name.h"

// The launcher's folder, then its base name (cut at its last dot) with
// "-app" appended and any extension replaced by "exe": 'C:\Apps\Korvane.exe'
// gives 'C:\Apps\Korvane-app.exe', 'Korvane.Main.exe' gives 'Korvane.exe'.
TFileName ApplicationPathOf(const TFileName& launcher);
