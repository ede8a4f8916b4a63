#include "launcher/command_line_arguments.h"
#include "launcher/win32/launcher.h"

namespace {

// The narrow form of a wide text in the ANSI code page; false when a
// character has none there (no best-fit stand-ins: they name other files).
bool ToAnsiExactly(const std::wstring& text, std::string& narrow) {
    const UINT codePage = GetACP();
    const bool utf8 = codePage == CP_UTF8;
    BOOL lost = FALSE;
    const int length = static_cast<int>(text.size());
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr,
                                         utf8 ? nullptr : &lost);
    if (lost || (size == 0 && length > 0))
        return false;
    narrow.assign(size, '\0');
    WideCharToMultiByte(codePage, flags, text.data(), length, &narrow[0], size, nullptr, nullptr);
    return true;
}

// The short form of an existing file's or folder's path, in the ANSI code
// page; false when the path names nothing, or the volume keeps no short
// names and the short form is no narrower than the long one.
bool ShortAnsiPath(const std::wstring& path, std::string& narrow) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0)
        return false;
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), &shortPath[0], size);
    if (length == 0 || length >= size)
        return false;
    shortPath.resize(length);
    return ToAnsiExactly(shortPath, narrow);
}

} // namespace

// Where the narrow argument text lost characters that the code page does not
// hold, each argument that lost some and names an existing file or folder is
// put in its short form, which the code page holds; every other byte stays.
// An argument with no such short form (a volume that makes none, or a text
// that names no file) is sent as it is today, in its lossy narrow form. So
// is the whole text when the narrow and the wide text do not split alike.
std::string HandOverText(const LaunchText& text) {
    std::string exact;
    if (ToAnsiExactly(text.wide, exact))
        return text.narrow;
    const auto narrowArguments = SplitCommandLine(text.narrow);
    const auto wideArguments = SplitCommandLine(text.wide);
    if (narrowArguments.size() != wideArguments.size())
        return text.narrow;

    std::vector<TextReplacement> replacements;
    for (size_t i = 0; i < wideArguments.size(); ++i) {
        std::string shortPath;
        if (ToAnsiExactly(wideArguments[i].value, exact) ||
            !ShortAnsiPath(wideArguments[i].value, shortPath))
            continue;
        const CommandLineArgument<char>& narrow = narrowArguments[i];
        replacements.push_back({narrow.start, narrow.end,
                                QuotedArgument(shortPath, text.narrow[narrow.start] == '"')});
    }
    return ReplaceSpans(text.narrow, replacements);
}
