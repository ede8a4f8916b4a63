#pragma once
// The C run time's new mode: whether its malloc, too, calls the new handler
// when it runs out of memory.

namespace platform {

// Makes a failed malloc of the run time call the new handler, where the run
// time has that mode.
void LetMallocCallNewHandler();

} // namespace platform
