/*
 * Reduces any nonzero argument to 1, since 2 stored directly in the one-bit flag would become 0.
 */
#include "framework/objects/collection.h"

TCollection::TCollection(int ownsElements) : flags_{} {
    flags_.ownsElements = ownsElements != 0 ? 1 : 0;
}
