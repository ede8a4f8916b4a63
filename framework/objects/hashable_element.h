#pragma once
// THashableElement: a list element with a stored hash value for the hashed
// containers. Construction sets the hash to 0; a copy takes the other's.

#include "framework/objects/list_element.h"

#include <cstdint>

class THashableElement : public TListElement {
public:
    THashableElement() = default;
    THashableElement(const THashableElement&) = default;
    THashableElement& operator=(const THashableElement&) = default;
    ~THashableElement() override = default;

    uint32_t StoredHash() const { return hash_; }
    void SetStoredHash(uint32_t hash) { hash_ = hash; }

private:
    uint32_t hash_ = 0;
};
