# Native 32-bit Linux build on a 64-bit host with clang, linked by lld against
# compiler-rt's builtins (the sanitizer and libFuzzer run times are
# compiler-rt's too).
include(${CMAKE_CURRENT_LIST_DIR}/linux-i686.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(KV_CLANG_LINK_FLAGS "-m32 -fuse-ld=lld --rtlib=compiler-rt --unwindlib=libgcc")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${KV_CLANG_LINK_FLAGS})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${KV_CLANG_LINK_FLAGS})
