/*
 * Classifies path texts by their first characters, using the pattern matcher where a whole share
 * root must be recognised. The texts must not be null; empty ones are neither share nor drive.
 */
#include "framework/files/path_checks.h"

#include "framework/patterns/pattern_cache.h"
#include "framework/patterns/pattern_matcher.h"

#include <cwctype>

const WideChar kSharePattern[] = KV_WIDE("\\\\[^/*/?<>:\"//|\\]+[\\//][^/*/?<>:\"//|\\]+");

bool HasSharePrefix(const WideChar* text) {
    return text[0] == '\\' && text[1] == '\\';
}

bool HasDriveLetter(const WideChar* text) {
    if (text[0] == 0)
        return false;
    wint_t upper = std::towupper(static_cast<wint_t>(text[0]));
    return upper >= 'A' && upper <= 'Z' && text[1] == ':';
}

ShareMatch MatchShare(const WideChar* text) {
    // Compiled on every call: the pattern cache makes that a lookup.
    PatternHandle pattern = CompilePattern(kSharePattern, false);
    ShareMatch match{};
    match.length = MatchPattern(nullptr, pattern, &match.start, text, FirstMatch, 0);
    ReleasePattern(pattern);
    return match;
}

// '\\srv\share\x' and 'C:\x' are absolute, and so is 'C:x', as nothing after the colon is looked
// at. '\\srv' without a share name and '\x' are not.
bool IsAbsolutePath(const WideChar* text) {
    if (!HasSharePrefix(text))
        return HasDriveLetter(text);
    ShareMatch share = MatchShare(text);
    return share.length > 0 && share.start == 0;
}
