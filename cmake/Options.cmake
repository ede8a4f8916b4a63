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
  endif()
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
