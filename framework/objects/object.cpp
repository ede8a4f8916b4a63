/*
 * Supplies the defaults for classes that override nothing: no order, no clone, nothing stored or
 * loaded. IsEqual goes through the virtual Compare, so overriding Compare alone also changes
 * equality.
 */
#include "framework/objects/object.h"

int32_t TObject::Compare(const TObject*, int32_t) const {
    return -1;
}

bool TObject::IsEqual(const TObject* other, int32_t mode) const {
    return Compare(other, mode) == 0;
}

TObject* TObject::Clone(uintptr_t) const {
    return nullptr;
}

uintptr_t TObject::ReservedValue(uintptr_t) {
    return 0;
}

void TObject::ReservedNotify(uintptr_t) {}

// A constant keeps equal objects hashing alike, but puts all elements that use it into one bucket
// of a hash map.
uint32_t TObject::Hash() const {
    return 0;
}

void TObject::Delete() {
    delete this;
}

bool TObject::ReservedCheck(uintptr_t) {
    return false;
}

void TObject::Store(TTreeStream*, uint32_t, const char*, int32_t) const {}

bool TObject::Load(TTreeStream*, uint32_t, const char*, int32_t) {
    return false;
}
