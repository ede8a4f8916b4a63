// Fuzz target for the narrow pattern matcher: a pattern and a text from the
// input, each in a block of exactly its size with its terminating zero, so
// that a read past either is caught. Checks: no crash, and every match lies
// inside the text.
//
// An input whose first byte is 0xFF is a long one: the pattern up to the
// first zero byte and the text after it, of any length, searched with
// FindFirst only, so that seeds can carry patterns that nest deeper than the
// matcher allows and texts of hundreds of kilobytes. Without back-references
// the search is within text length times pattern length, and the input is
// taken while that product stays within a few seconds' work (inputs that the
// fuzzer makes stay far below it); with them, while the text has at most one
// character.

#include "framework/patterns/narrow_pattern.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kMaxPatternBytes = 48;
constexpr size_t kMaxTextBytes = 64;
// With back-references backtracking over quantifiers is exponential; a few
// keep every run short.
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
// Text length times pattern length for a long input, within which FindFirst
// stays quick: a seed of 50 000 characters against a pattern of 3000 fits.
constexpr uint64_t kLongInputWork = uint64_t{1} << 28;

void FindFirstInLong(const uint8_t* data, size_t size) {
    size_t patternBytes = 0;
    while (patternBytes < size && data[patternBytes] != 0)
        ++patternBytes;
    const size_t textStart = patternBytes < size ? patternBytes + 1 : size;
    auto pattern = ExactString(data, patternBytes);
    auto text = ExactString(data + textStart, size - textStart);
    const size_t textBytes = std::strlen(text.get());
    if (NarrowPatternRefersBack(pattern.get())
            ? textBytes > 1
            : uint64_t{patternBytes} * textBytes > kLongInputWork)
        return;
    TString<char> found;
    FindFirst(pattern.get(), text.get(), found);
    if (found.Length() > static_cast<int32_t>(textBytes))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    if (data[0] == kLongInput) {
        FindFirstInLong(data + 1, size - 1);
        return 0;
    }
    size_t patternBytes = data[0] % (kMaxPatternBytes + 1);
    if (patternBytes > size - 1)
        patternBytes = size - 1;
    size_t textBytes = size - 1 - patternBytes;
    if (textBytes > kMaxTextBytes)
        textBytes = kMaxTextBytes;
    auto pattern = ExactString(data + 1, patternBytes);
    auto text = ExactString(data + 1 + patternBytes, textBytes);
    if (Quantifiers(pattern.get()) > kMaxQuantifiers)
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
