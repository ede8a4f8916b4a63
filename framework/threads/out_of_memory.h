#pragma once
// The process's out-of-memory behaviour, installed at start-up: an
// allocation that cannot be served raises TException "Out of memory" with
// code 0, through the new handler below.
//
// Since C++17 a function can no longer list the exceptions it may throw, so
// no exception can be "unexpected" and the language never calls an
// unexpected handler; none is installed. An exception leaving a noexcept function ends
// the process through std::terminate.

// Installs the new handler below (also for malloc); a start-up step.
void InstallOutOfMemoryHandler();

// The new handler: reports "Out of memory" to no destination, so it throws.
[[noreturn]] void OutOfMemoryHandler();
