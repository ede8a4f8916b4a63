# BlockCopy, BlockMove and BlockZero at each dispatch level against the C
# library's memcpy, memmove and memset.
add_executable(block_bench ${CMAKE_CURRENT_LIST_DIR}/block_bench.cpp)
target_link_libraries(block_bench PRIVATE benchmark::benchmark kv_framework)
set_target_properties(block_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
