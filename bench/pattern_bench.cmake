# pattern_bench: the share-path check and the wide matcher against PCRE2's
# 16-bit library, the narrow matcher against Lua's string.find.
kv_find_path(KV_PCRE2_INCLUDE libpcre2-dev:i386 pcre2.h)
kv_find_library(KV_PCRE2_16 libpcre2-dev:i386 pcre2-16)
kv_find_path(KV_LUA_INCLUDE liblua5.4-dev:i386 lua.h PATH_SUFFIXES lua5.4)
kv_find_library(KV_LUA liblua5.4-dev:i386 lua5.4)

add_executable(pattern_bench ${CMAKE_CURRENT_LIST_DIR}/pattern_bench.cpp)
target_include_directories(pattern_bench PRIVATE ${KV_PCRE2_INCLUDE} ${KV_LUA_INCLUDE})
target_link_libraries(pattern_bench PRIVATE kv_framework benchmark::benchmark ${KV_PCRE2_16}
                      ${KV_LUA})
set_target_properties(pattern_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
