#pragma once
// TStringEx: a text together with a 64-bit signed number that travels with
// it (0 unless set). Copies share the text buffer and copy the number.

#include "framework/strings/tstring.h"

#include <cstdint>

template <typename CharT> class TStringEx : public TString<CharT> {
public:
    TStringEx() = default;
    // Shares the text.
    TStringEx(const TString<CharT>& text) : TString<CharT>(text) {}
    // Copies the text; none gives the empty text.
    explicit TStringEx(const CharT* text) : TString<CharT>(text) {}
    TStringEx(const TStringEx&) = default;
    TStringEx& operator=(const TStringEx& other) {
        if (this != &other) {
            TString<CharT>::Assign(other);
            value_ = other.value_;
        }
        return *this;
    }
    ~TStringEx() = default;

    int64_t Value() const { return value_; }
    void SetValue(int64_t value) { value_ = value; }

private:
    // Eight-byte aligned in both trees, so the record has one layout.
    alignas(8) int64_t value_ = 0;
};

static_assert(sizeof(TStringEx<WideChar>) == 16, "text pointer, padding, 64-bit number");
