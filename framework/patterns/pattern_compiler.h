#pragma once
// Turns a pattern's source text into its program.

#include "framework/patterns/compiled_pattern.h"

// Compiles `pattern.source` with the pattern's flag and special characters
// into `pattern.program` and `pattern.instructionCount`. Returns false on a
// syntax error or when the program cannot be allocated; the pattern then has
// no program.
bool CompileProgram(CompiledPattern& pattern);
