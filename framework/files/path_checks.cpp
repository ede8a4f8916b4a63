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

namespace {

// Compiled on every call: the pattern cache makes that a lookup. Inlined in
// both callers, as the path check runs for every name it is given.
inline __attribute__((always_inline)) ShareMatch MatchShareInline(const WideChar* text) {
    PatternHandle pattern = CompilePattern(kSharePattern, false);
    ShareMatch match{};
    match.length = MatchPattern(nullptr, pattern, &match.start, text, FirstMatch, 0);
    ReleasePattern(pattern);
    return match;
}

} // namespace

ShareMatch MatchShare(const WideChar* text) {
    return MatchShareInline(text);
}

bool IsAbsolutePath(const WideChar* text) {
    if (!HasSharePrefix(text))
        return HasDriveLetter(text);
    ShareMatch share = MatchShareInline(text);
    return share.length > 0 && share.start == 0;
}
