# Compiler settings shared by every target of a tree.

if(WIN32)
  set(KV_PLATFORM win32)
  # One self-contained executable: no libgcc, libstdc++ or winpthread DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # The tree's programs run under Wine on a headless X server. The tools'
  # paths and the tree's prefix are written into wine.env, which the test
  # launchers (cmake/wine-run.sh, tests/e2e/wine-session.sh) and the scripts
  # read.
  kv_find_program(KV_WINE wine wine)
  kv_find_program(KV_WINESERVER wine wineserver)
  kv_find_program(KV_WINEPATH wine winepath)
  kv_find_program(KV_XVFB xvfb Xvfb)
  set(KV_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(KV_WINE_ENV "${CMAKE_BINARY_DIR}/wine.env")
  file(WRITE ${KV_WINE_ENV}
       "kv_wine='${KV_WINE}'\nkv_wineserver='${KV_WINESERVER}'\nkv_winepath='${KV_WINEPATH}'\n"
       "kv_xvfb='${KV_XVFB}'\nkv_wineprefix='${KV_WINEPREFIX}'\n")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/cmake/wine-run.sh;${KV_WINE_ENV}")
else()
  set(KV_PLATFORM posix)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m32 -print-runtime-dir
                    OUTPUT_VARIABLE kv_clang_runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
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
      kv_require_file("clang's sanitizer run time" ${kv_clang_runtime_dir}/libclang_rt.asan-i386.so
                      libclang-rt-dev)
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
    kv_require_file("clang's libFuzzer" ${kv_clang_runtime_dir}/libclang_rt.fuzzer-i386.a
                    libclang-rt-dev)
  endif()
  # The 32-bit C++ library of the compiler (g++-multilib for g++).
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m32 -print-file-name=libstdc++.so
                  OUTPUT_VARIABLE kv_cxx_library OUTPUT_STRIP_TRAILING_WHITESPACE)
  kv_require_file("the 32-bit C++ library" "${kv_cxx_library}" g++-multilib)
  # The XML reader of the POSIX platform layer, linked by its name "expat".
  kv_find_library(KV_EXPAT libexpat1-dev:i386 expat)
  add_library(expat UNKNOWN IMPORTED GLOBAL)
  set_target_properties(expat PROPERTIES IMPORTED_LOCATION ${KV_EXPAT})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# CI builds (cmake/test.sh with CI set) stop at the first warning.
option(KV_WERROR "Treat compiler warnings as errors" OFF)
if(KV_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()

# Editors find the compile commands of the tree that asks for it (the native
# preset) in one place beside the trees: build/compile_commands.json.
option(KV_EDITOR_COMPILE_COMMANDS "Link compile_commands.json beside this tree for editors" OFF)
if(KV_EDITOR_COMPILE_COMMANDS)
  cmake_path(GET CMAKE_BINARY_DIR PARENT_PATH kv_trees)
  file(CREATE_LINK ${CMAKE_BINARY_DIR}/compile_commands.json ${kv_trees}/compile_commands.json
       SYMBOLIC)
endif()
