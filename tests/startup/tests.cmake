# The start-up test lives a launch's start-up and exit: every allocation is
# routed to the heaps where the build routes; the heaps' census counts blocks.
kv_route_allocations(startup_tests)
target_sources(startup_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../memory/heap_census.cpp)
