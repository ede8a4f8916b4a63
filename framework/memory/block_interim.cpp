#include "framework/memory/block.h"

#include <cstring>

// Interim form: the C run time does all sizes until the processor-dispatched
// routines are in place.

void* BlockCopy(int32_t count, const void* source, void* destination) {
    if (count > 0 && source != destination)
        std::memcpy(destination, source, static_cast<size_t>(count));
    return destination;
}

void* BlockMove(int32_t count, const void* source, void* destination) {
    if (count > 0 && source != destination)
        std::memmove(destination, source, static_cast<size_t>(count));
    return destination;
}

void BlockZero(void* destination, int32_t count) {
    if (destination && count > 0)
        std::memset(destination, 0, static_cast<size_t>(count));
}
