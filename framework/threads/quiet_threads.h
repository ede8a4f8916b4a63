#pragma once
// The quiet-thread list: threads whose error reports to a thread or a window
// are dropped. The list is built and destroyed by the runtime context; until
// it exists, and after it is gone, no thread is quiet. Every access holds the
// list's own lock, which is made at its first use, also when several threads
// make that use at once.

#include <cstdint>

void CreateQuietThreadList();
// Empties the list and destroys it.
void DestroyQuietThreadList();

// False when there is no list.
bool AddQuietThread(uint32_t thread);
// Removes every entry of the thread.
void RemoveQuietThread(uint32_t thread);

bool IsCallingThreadQuiet();
