# DefaultHeap against the C library's malloc, mimalloc and jemalloc, in one
# run. jemalloc is linked (and so becomes the process's malloc, operator new
# and delete, all of a piece); mimalloc is loaded privately at run time,
# because its library would bind operator new and the sized operator delete
# of this 32-bit program to different allocators.
kv_find_library(KV_JEMALLOC libjemalloc-dev:i386 jemalloc)
kv_find_library(KV_MIMALLOC libmimalloc-dev:i386 libmimalloc.so.2 mimalloc)
add_executable(heap_bench ${CMAKE_CURRENT_LIST_DIR}/heap_bench.cpp)
target_compile_definitions(heap_bench PRIVATE KV_MIMALLOC_LIBRARY="${KV_MIMALLOC}")
target_link_libraries(heap_bench PRIVATE kv_framework benchmark::benchmark ${KV_JEMALLOC})
set_target_properties(heap_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
