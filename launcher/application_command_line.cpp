/*
 * Finds where the arguments begin in the launcher's own command line and builds the command line
 * for the application. The first result points into the caller's text, so that text must outlive
 * it; the second is a new string.
 */
#include "launcher/application_command_line.h"

#include <type_traits>

namespace {

template <typename CharT> auto Unit(CharT ch) {
    return static_cast<std::make_unsigned_t<CharT>>(ch);
}

// Control characters count as blanks too. Zero does not, so the loop that skips blanks stops at
// the terminator.
template <typename CharT> bool IsBlank(CharT ch) {
    return ch != 0 && Unit(ch) <= Unit(CharT(' '));
}

} // namespace

template <typename CharT> const CharT* ArgumentTextOf(const CharT* commandLine) {
    static const CharT kEmpty[1] = {0};
    if (!commandLine)
        return kEmpty;
    const CharT* cursor = commandLine;
    bool quoted = false;
    // For '"C:\My Apps\K.exe" a.txt' the blank after My lies inside quotes and is passed over; the
    // scan ends after the closing quote and the result is 'a.txt'.
    while (*cursor != 0 && (quoted || !IsBlank(*cursor))) {
        if (*cursor == CharT('"'))
            quoted = !quoted;
        ++cursor;
    }
    while (IsBlank(*cursor))
        ++cursor;
    return cursor;
}

template const char* ArgumentTextOf(const char*);
template const WideChar* ArgumentTextOf(const WideChar*);

TString<WideChar> ApplicationCommandLine(const TString<WideChar>& launcherPath,
                                         const WideChar* argumentText) {
    TString<WideChar> commandLine(launcherPath);
    commandLine.InsertChar(0, WideChar('"'));
    commandLine.InsertChar(kStringEnd, WideChar('"'));
    if (argumentText && *argumentText) {
        commandLine.InsertChar(kStringEnd, WideChar(' '));
        commandLine.InsertText(kStringEnd, argumentText);
    }
    return commandLine;
}
