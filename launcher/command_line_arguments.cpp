#include "launcher/command_line_arguments.h"

namespace {

template <typename CharT> bool IsSeparator(CharT ch) {
    return ch == CharT(' ') || ch == CharT('\t');
}

// Reads one argument from `at`, which stands on its first character; `at`
// ends past its last.
template <typename CharT> std::basic_string<CharT> ReadArgument(const CharT* text, int32_t& at) {
    std::basic_string<CharT> value;
    bool quoted = false;
    while (text[at] != 0 && (quoted || !IsSeparator(text[at]))) {
        if (text[at] == CharT('\\')) {
            int32_t backslashes = 0;
            while (text[at] == CharT('\\')) {
                ++backslashes;
                ++at;
            }
            if (text[at] != CharT('"')) {
                value.append(backslashes, CharT('\\'));
                continue;
            }
            value.append(backslashes / 2, CharT('\\'));
            if (backslashes % 2) {
                value += CharT('"');
                ++at;
            }
            continue;
        }
        if (text[at] == CharT('"')) {
            if (quoted && text[at + 1] == CharT('"')) {
                value += CharT('"');
                at += 2;
                continue;
            }
            quoted = !quoted;
            ++at;
            continue;
        }
        value += text[at++];
    }
    return value;
}

} // namespace

template <typename CharT>
std::vector<CommandLineArgument<CharT>> SplitCommandLine(const CharT* text) {
    std::vector<CommandLineArgument<CharT>> arguments;
    if (!text)
        return arguments;
    int32_t at = 0;
    for (;;) {
        while (IsSeparator(text[at]))
            ++at;
        if (text[at] == 0)
            return arguments;
        const int32_t start = at;
        std::basic_string<CharT> value = ReadArgument(text, at);
        arguments.push_back({start, at, std::move(value)});
    }
}

template std::vector<CommandLineArgument<char>> SplitCommandLine(const char*);
template std::vector<CommandLineArgument<WideChar>> SplitCommandLine(const WideChar*);

std::string QuotedArgument(const std::string& value, bool quoted) {
    if (!quoted)
        quoted = value.empty() || value.find_first_of(" \t") != std::string::npos;
    if (!quoted)
        return value;
    const size_t kept = value.find_last_not_of('\\') + 1;
    return '"' + value + std::string(value.size() - kept, '\\') + '"';
}

std::string ReplaceSpans(const std::string& text,
                         const std::vector<TextReplacement>& replacements) {
    std::string result;
    int32_t copied = 0;
    for (const TextReplacement& replacement : replacements) {
        result.append(text, copied, replacement.start - copied);
        result += replacement.text;
        copied = replacement.end;
    }
    result.append(text, copied, std::string::npos);
    return result;
}
