#pragma once
// TListElement: an object that carries its own links, so that a TDoubleList
// holds it without a separate node. The element does not know its list.

#include "framework/objects/object.h"

class TListElement : public TObject {
public:
    TListElement() = default;
    // A copy is in no list: it does not take the other's links, and an
    // assignment keeps the element's own.
    TListElement(const TListElement& other) : TObject(other) {}
    TListElement& operator=(const TListElement&) { return *this; }
    ~TListElement() override = default;

    TListElement* Next() const { return next_; }
    TListElement* Prev() const { return prev_; }

private:
    friend class TDoubleList;

    TListElement* next_ = nullptr;
    TListElement* prev_ = nullptr;
};
