# GoogleTest is compiled in each tree from the sources of Debian's googletest package.
set(KV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
kv_require_file("GoogleTest's sources" ${KV_GTEST_SOURCE}/CMakeLists.txt googletest)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
