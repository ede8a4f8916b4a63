# Compiler settings shared by every target of a tree.

if(WIN32)
  set(KV_PLATFORM win32)
  # One self-contained executable: no libgcc, libstdc++ or winpthread DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  set(KV_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/cmake/wine-run.sh;${KV_WINEPREFIX}")
else()
  set(KV_PLATFORM posix)
  option(KV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
  if(KV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(KV_SANITIZE)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # The sanitizer run time as a shared library, as with g++: the framework
      # finds the C library's allocation functions as the next definition
      # after the program's own, and with a shared run time that is the
      # sanitizer's. libFuzzer's targets keep the static run time, which must
      # come before libFuzzer's C++ library.
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m32 -print-runtime-dir
                      OUTPUT_VARIABLE kv_clang_runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
      set(kv_shared_runtime "$<NOT:$<BOOL:$<TARGET_PROPERTY:KV_LIBFUZZER_TARGET>>>")
      add_link_options("$<${kv_shared_runtime}:-shared-libasan>"
                       "$<${kv_shared_runtime}:LINKER:-rpath,${kv_clang_runtime_dir}>")
    endif()
  endif()
  # Fuzz targets linked with libFuzzer (clang): the coverage they are steered
  # by is that of all the code they reach.
  option(KV_LIBFUZZER "Link fuzz targets with libFuzzer (clang only)" OFF)
  if(KV_LIBFUZZER)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "KV_LIBFUZZER needs clang: use cmake/linux-i686-clang.cmake")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
