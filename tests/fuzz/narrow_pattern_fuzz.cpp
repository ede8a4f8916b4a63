// Fuzz target for the narrow pattern matcher: a pattern and a text from the
// input, each in a block of exactly its size with its terminating zero, so
// that a read past either is caught. Checks: no crash, and every match lies
// inside the text.
//
// An input whose first byte is 0xFF is a long one: the pattern up to the
// first zero byte and the text after it, of any length. The cap on
// quantifiers holds for it too, unless the text has at most one character:
// then any number of quantifiers is quick, and seeds can carry patterns that
// nest deeper than the matcher allows.

#include "framework/patterns/narrow_pattern.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kMaxPatternBytes = 48;
constexpr size_t kMaxTextBytes = 64;
// Backtracking over quantifiers is exponential by design; a few keep every
// run short.
constexpr int kMaxQuantifiers = 3;

std::unique_ptr<char[]> ExactString(const uint8_t* bytes, size_t count) {
    std::unique_ptr<char[]> text(new char[count + 1]);
    std::memcpy(text.get(), bytes, count);
    text[count] = 0;
    return text;
}

int Quantifiers(const char* pattern) {
    int count = 0;
    for (; *pattern != 0; ++pattern)
        count += std::strchr("*+-?", *pattern) != nullptr;
    return count;
}

constexpr uint8_t kLongInput = 0xFF;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    size_t patternBytes = data[0] % (kMaxPatternBytes + 1);
    size_t textStart = 1 + patternBytes;
    size_t textBytes = 0;
    if (data[0] == kLongInput) {
        patternBytes = 0;
        while (1 + patternBytes < size && data[1 + patternBytes] != 0)
            ++patternBytes;
        textStart = 1 + patternBytes < size ? 2 + patternBytes : size;
        textBytes = size - textStart;
    } else {
        if (patternBytes > size - 1)
            patternBytes = size - 1;
        textStart = 1 + patternBytes;
        textBytes = size - textStart;
        if (textBytes > kMaxTextBytes)
            textBytes = kMaxTextBytes;
    }
    auto pattern = ExactString(data + 1, patternBytes);
    auto text = ExactString(data + textStart, textBytes);
    if (Quantifiers(pattern.get()) > kMaxQuantifiers && std::strlen(text.get()) > 1)
        return 0;

    NarrowMatchState state;
    state.textStart = text.get();
    state.textEnd = text.get() + std::strlen(text.get());
    for (const char* start = state.textStart; start <= state.textEnd; ++start) {
        state.captureCount = 0;
        const char* end = MatchAt(state, start, pattern.get());
        if (end && (end < start || end > state.textEnd))
            std::abort();
        if (state.captureCount < 0 || state.captureCount > kNarrowMaxCaptures)
            std::abort();
    }
    TString<char> found;
    FindFirst(pattern.get(), text.get(), found);
    if (found.Length() > state.textEnd - state.textStart)
        std::abort();
    return 0;
}
