#include "framework/platform/new_mode.h"

namespace platform {

// The C library's malloc has no new mode: it reports exhaustion by null only.
void LetMallocCallNewHandler() {}

} // namespace platform
