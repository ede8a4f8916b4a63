# stream_bench: cursor reads of a node's children from 10 to 100 000, and
# storing and loading 100 000 file names in the binary and the XML form
# against the same names and numbers in a std::vector<char>.
add_executable(stream_bench ${CMAKE_CURRENT_LIST_DIR}/stream_bench.cpp)
target_link_libraries(stream_bench PRIVATE kv_framework benchmark::benchmark)
set_target_properties(stream_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
