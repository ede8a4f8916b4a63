#include "framework/platform/new_mode.h"

#include <new.h>

namespace platform {

void LetMallocCallNewHandler() { _set_new_mode(1); }

} // namespace platform
