# Write-behind through the parallel writer against plain sequential writes,
# and read-ahead through the parallel reader against plain sequential reads.
add_executable(io_bench ${CMAKE_CURRENT_LIST_DIR}/io_bench.cpp)
target_link_libraries(io_bench PRIVATE benchmark::benchmark kv_framework)
set_target_properties(io_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
