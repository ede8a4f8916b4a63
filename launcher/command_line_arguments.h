#pragma once
// The arguments of a command line as the platform's C run time reads them,
// and the rewriting of single arguments in a text that keeps every other
// character.

#include "framework/platform/wide_char.h"

#include <cstdint>
#include <string>
#include <vector>

// One argument: where it stands in the text (from its first character to
// past its last, quotes included) and what it reads as.
template <typename CharT> struct CommandLineArgument {
    int32_t start;
    int32_t end;
    std::basic_string<CharT> value;
};

// Splits an argument text (the program name already removed) by the run
// time's rules: spaces and tabs separate outside double quotes; a double
// quote opens or closes a quoted part, and within one two double quotes read
// as one; 2n backslashes before a double quote read as n and the quote is a
// quote, 2n+1 read as n and a literal double quote; other backslashes read
// as they are. '""' is an empty argument. A null text has none.
template <typename CharT>
std::vector<CommandLineArgument<CharT>> SplitCommandLine(const CharT* text);

// The argument as it is written in a command line: in double quotes when it
// is empty or holds a space or a tab (or when `quoted`), backslashes doubled
// before the closing quote.
std::string QuotedArgument(const std::string& value, bool quoted);

// `text` with the characters from `start` to `end` of each replacement put
// in the place of the replacement's text; replacements in text order, not
// overlapping.
struct TextReplacement {
    int32_t start;
    int32_t end;
    std::string text;
};
std::string ReplaceSpans(const std::string& text, const std::vector<TextReplacement>& replacements);
