# Multi-threaded heap workloads, one process per run: the workload program
# linked plain (the C library's allocator, with mimalloc or jemalloc put in
# front of it by LD_PRELOAD) and linked with the routing (the framework
# heaps), driven by heap_workloads_bench.
find_library(KV_JEMALLOC jemalloc REQUIRED)
find_library(KV_MIMALLOC NAMES libmimalloc.so.2 mimalloc REQUIRED)
add_executable(heap_workload ${CMAKE_CURRENT_LIST_DIR}/heap_workloads.cpp)
target_link_libraries(heap_workload PRIVATE pthread)
add_executable(heap_workload_routed ${CMAKE_CURRENT_LIST_DIR}/heap_workloads.cpp)
target_link_libraries(heap_workload_routed PRIVATE kv_framework pthread)
kv_route_allocations(heap_workload_routed)
add_executable(heap_workloads_bench ${CMAKE_CURRENT_LIST_DIR}/heap_workloads_bench.cpp)
target_compile_definitions(heap_workloads_bench PRIVATE
  KV_WORKLOAD_PLAIN="$<TARGET_FILE:heap_workload>"
  KV_WORKLOAD_ROUTED="$<TARGET_FILE:heap_workload_routed>"
  KV_MIMALLOC_LIBRARY="${KV_MIMALLOC}" KV_JEMALLOC_LIBRARY="${KV_JEMALLOC}")
target_link_libraries(heap_workloads_bench PRIVATE benchmark::benchmark)
foreach(target heap_workload heap_workload_routed heap_workloads_bench)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()
