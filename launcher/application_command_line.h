#pragma once
// The texts of a launch: the argument text the launcher received, and the
// command line it gives the application.

#include "framework/strings/tstring.h"

// The argument text of a process command line: past the program name (which
// ends at the first blank outside double quotes) and the blanks after it, as
// the C run time derives the entry point's text, but reading every character
// as unsigned so that text starting with a character of 0x80 or above stays
// whole. A null command line gives the empty text.
template <typename CharT> const CharT* ArgumentTextOf(const CharT* commandLine);

// The application's command line: the launcher's path in double quotes, then,
// when the argument text is not empty, one space and the text unchanged.
// A null text counts as empty.
TString<WideChar> ApplicationCommandLine(const TString<WideChar>& launcherPath,
                                         const WideChar* argumentText);
