// The C run time's new mode: Windows only, where the run time has one.
#if defined(_WIN32)

#include "framework/threads/out_of_memory.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(OutOfMemory, TheRunTimesNewModeIsOne) {
    // The run time exports the query under its C++ name only.
    using QueryNewMode = int(__cdecl*)();
    HMODULE runTime = GetModuleHandleA("msvcrt.dll");
    ASSERT_NE(runTime, nullptr);
    auto query = reinterpret_cast<QueryNewMode>(
        reinterpret_cast<void*>(GetProcAddress(runTime, "?_query_new_mode@@YAHXZ")));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query(), 1);
    EXPECT_EQ(std::get_new_handler(), &OutOfMemoryHandler);
}

} // namespace

#endif
