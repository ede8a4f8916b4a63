# The thread tests run in a user locale that writes numbers with a decimal
# comma, so that the locale set at thread attach shows in number text.
set_tests_properties(threads_tests PROPERTIES ENVIRONMENT "LC_ALL=de_DE.UTF-8")
# The publisher's tests count the string heap's blocks.
target_sources(threads_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../memory/heap_census.cpp)
