# TString copying and appending against std::string; ToUtf8/FromUtf8 against
# glibc's iconv.
add_executable(string_bench ${CMAKE_CURRENT_SOURCE_DIR}/string_bench.cpp)
target_link_libraries(string_bench PRIVATE kv_framework benchmark::benchmark)
set_target_properties(string_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
