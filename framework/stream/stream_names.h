#pragma once
// Names of the tree stream: the form a binary tree stores, the form an XML
// element carries, and the refusal of names and texts a format cannot hold.

#include "framework/stream/tree_records.h"
#include "framework/strings/number_text.h"
#include "framework/strings/tstring.h"

#include <cstdint>
#include <optional>

// The part of `name` after its first ':', the whole name when it has none.
const char* AfterFirstColon(const char* name);
// The part of `name` before its first ':'.
TString<char> BeforeFirstColon(const char* name);

// `name` followed by the decimal digits of `index` when it is not 0.
TString<char> NameWithIndex(const char* name, int32_t index);

// A name looked up among a node's children: the name and the digits of its
// index, without allocating for names that fit the indexed-name buffer; and
// its first four bytes, zero-filled, as one word.
class TWantedName {
public:
    TWantedName(const char* name, int32_t index);
    TWantedName(const TWantedName&) = delete;
    TWantedName& operator=(const TWantedName&) = delete;

    const char* Text() const { return text_; }
    uint32_t Length() const { return length_; }
    uint32_t Prefix() const { return prefix_; }

private:
    const char* text_;
    uint32_t length_;
    uint32_t prefix_;
    char local_[tree_record::kIndexedNameBuffer + kInt32TextSize];
    // Made only for a name too long for local_: most searches make none.
    std::optional<TString<char>> long_;
};

// An element name XML can hold as this stream writes it: ASCII letters,
// digits, '_', '-' and '.', starting with a letter or '_'.
bool IsXmlElementName(const TString<char>& tag);

// Report, as TException, a name the stream's format cannot hold, a text XML
// cannot carry, or a write to a stream that is not writing a tree at a node.
[[noreturn]] void RefuseName();
[[noreturn]] void RefuseText();
[[noreturn]] void RefuseWrite();
