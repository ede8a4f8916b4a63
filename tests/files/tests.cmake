# The module path tests compare with the place where the build puts the program.
target_compile_definitions(
  files_tests PRIVATE KV_TEST_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/files_tests${CMAKE_EXECUTABLE_SUFFIX}")
