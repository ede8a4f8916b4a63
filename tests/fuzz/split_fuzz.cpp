// Fuzz target of the splitters and of MakeIndexedName. The first byte picks
// the separator set, the trim flag and the form; the rest is the text, in a
// block of exactly its size with the terminators it needs (one for a text,
// two for an item list, none for a text of known extent). Without trimming
// the items put together are the text without its separators.

#include "framework/strings/lstring.h"
#include "framework/strings/string_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool IsBlank(WideChar ch) {
    return ch == ' ' || ch == '\t';
}

// Wide units from byte pairs, ended by `terminators` zeros.
std::unique_ptr<WideChar[]> WideText(const uint8_t* data, size_t units, size_t terminators) {
    std::unique_ptr<WideChar[]> text(new WideChar[units + terminators]);
    for (size_t i = 0; i < units; ++i)
        text[i] = static_cast<WideChar>(data[2 * i] | data[2 * i + 1] << 8);
    for (size_t i = 0; i < terminators; ++i)
        text[units + i] = 0;
    return text;
}

void FuzzSplitToList(uint8_t control, const uint8_t* data, size_t size) {
    static const WideChar* const kSets[] = {KV_WIDE("|"), KV_WIDE(""), KV_WIDE(" ,;"), nullptr};
    const WideChar* separators = kSets[control & 3];
    bool trim = (control & 4) != 0;
    bool itemList = (control & 8) != 0 || (separators && *separators == 0);
    bool counted = (control & 16) != 0;
    size_t units = size / 2;
    std::unique_ptr<WideChar[]> text = WideText(data, units, counted ? 0 : itemList ? 2 : 1);

    TDoubleList list;
    if (counted)
        SplitToList(list, text.get(), static_cast<int32_t>(units), separators, trim);
    else if (control & 8)
        SplitItemList(list, text.get(), trim);
    else
        SplitToList(list, text.get(), separators, trim);
    std::vector<WideChar> joined;
    for (TListElement* at = list.Head(); at; at = at->Next()) {
        const auto& item = *static_cast<LString<WideChar>*>(at);
        Require(item.Length() > 0);
        if (trim)
            Require(!IsBlank(item.Text()[0]) && !IsBlank(item.LastChar()));
        joined.insert(joined.end(), item.Text(), item.Text() + item.Length());
    }
    if (trim || itemList)
        return;
    std::vector<WideChar> expected;
    for (size_t i = 0; i < units && text[i] != 0; ++i) {
        bool separator = false;
        for (const WideChar* s = separators; s && *s; ++s)
            separator = separator || *s == text[i];
        if (!separator)
            expected.push_back(text[i]);
    }
    Require(joined == expected);
}

void FuzzSplitPath(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = 0;
    TDoubleList list;
    SplitPath(list, text.get());
    for (TListElement* at = list.Head(); at; at = at->Next()) {
        const auto& item = *static_cast<LString<char>*>(at);
        Require(item.Length() > 0);
        Require(std::memchr(item.Text(), '/', static_cast<size_t>(item.Length())) == nullptr);
    }
}

void FuzzIndexedName(const uint8_t* data, size_t size) {
    int32_t index = 0;
    if (size >= 4)
        std::memcpy(&index, data + size - 4, 4);
    std::unique_ptr<char[]> key(new char[size + 1]);
    std::memcpy(key.get(), data, size);
    key[size] = 0;
    TString<char> name = MakeIndexedName(key.get(), index);
    Require(std::memchr(name.Text(), ':', static_cast<size_t>(name.Length())) == nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    FuzzSplitToList(data[0], data + 1, size - 1);
    FuzzSplitPath(data + 1, size - 1);
    FuzzIndexedName(data + 1, size - 1);
    return 0;
}
