# stream_bench: cursor reads of a node's children from 10 to 100 000, and
# storing and loading 100 000 file names in the binary and the XML form
# against the same names and numbers in a std::vector<char>, against
# msgpack-c doing the same work, and against expat's bare parse.
find_path(KV_MSGPACK_INCLUDE msgpack.h)
find_library(KV_MSGPACK_LIBRARY NAMES msgpackc msgpack-c)
if(NOT KV_MSGPACK_INCLUDE OR NOT KV_MSGPACK_LIBRARY)
  message(FATAL_ERROR "stream_bench needs msgpack-c (the Debian package libmsgpack-dev:i386, "
                      "installed by: sudo bash cmake/setup.sh bench)")
endif()
add_executable(stream_bench ${CMAKE_CURRENT_LIST_DIR}/stream_bench.cpp)
target_include_directories(stream_bench PRIVATE ${KV_MSGPACK_INCLUDE})
target_link_libraries(stream_bench PRIVATE kv_framework benchmark::benchmark ${KV_MSGPACK_LIBRARY}
                                           expat)
set_target_properties(stream_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
