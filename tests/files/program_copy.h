#pragma once
// Runs a copy of the test program elsewhere, telling it through the
// environment which path it should find for itself.

#include "framework/strings/tstring.h"

#include <filesystem>

// The path the environment tells this program to expect for itself; empty
// when it tells none.
TString<WideChar> ExpectedPathFromEnvironment();

// Runs `program` with the tests of `filter` and its own path as the expected
// one; returns its exit code, or -1 when it does not start.
int RunExpectingOwnPath(const std::filesystem::path& program, const char* filter);
