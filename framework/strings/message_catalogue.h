#pragma once
// The message catalogue: English texts of the file and error messages, by id.

#include <cstdint>

// The zero-terminated text of message `id`; never null. Ids outside the
// built-in table come from the executable's string resources, copied once
// per id and kept to the end of the process; "***" stands for a message that
// exists nowhere.
const char* GetMessageText(int32_t id);
