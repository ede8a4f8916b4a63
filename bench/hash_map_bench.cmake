# TFlexHashMapImp against std::unordered_map on a million file-name keys.
add_executable(hash_map_bench ${CMAKE_CURRENT_SOURCE_DIR}/hash_map_bench.cpp)
target_link_libraries(hash_map_bench PRIVATE kv_framework benchmark::benchmark)
set_target_properties(hash_map_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
