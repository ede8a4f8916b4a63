# What a tree takes from the system. Each program, library, header folder or
# package configuration is looked up here at configure time, and a missing one
# stops the configure step with the Debian package that brings it:
#
#   kv_find_program(<variable> <package> <name>...)
#   kv_find_library(<variable> <package> <name>...)
#   kv_find_path(<variable> <package> <file> [find_path options])
#   kv_find_package(<name> <package>)
#   kv_require_file(<what> <file> <package>)   a file found another way
#
# At the end of the configure step the tree lists every file it found in
# kv-requirements.txt (one "<file><TAB><what>" a line): each lookup's cache
# entry, whoever made it, the compilers and build tools, and the files given
# to kv_require_file. cmake/check-setup.sh maps them to their packages and
# compares those with what cmake/setup.sh installs.

function(kv_missing what package)
  message(FATAL_ERROR "${what} was not found; it comes with the Debian package ${package}, "
                      "which `sudo bash cmake/setup.sh` installs.")
endfunction()

function(kv_find_program variable package)
  find_program(${variable} NAMES ${ARGN})
  if(NOT ${variable})
    list(JOIN ARGN " or " names)
    kv_missing("The program ${names}" ${package})
  endif()
endfunction()

function(kv_find_library variable package)
  find_library(${variable} NAMES ${ARGN})
  if(NOT ${variable})
    list(JOIN ARGN " or " names)
    kv_missing("The library ${names}" ${package})
  endif()
endfunction()

function(kv_find_path variable package file)
  find_path(${variable} ${file} ${ARGN})
  if(NOT ${variable})
    kv_missing("The file ${file}" ${package})
  endif()
  kv_require_file(${variable} ${${variable}}/${file} ${package})
endfunction()

function(kv_find_package name package)
  find_package(${name} CONFIG QUIET)
  if(NOT ${name}_FOUND)
    kv_missing("The CMake package ${name}" ${package})
  endif()
endfunction()

function(kv_require_file what file package)
  if(NOT EXISTS "${file}")
    kv_missing("${what} (${file})" ${package})
  endif()
  set_property(GLOBAL APPEND PROPERTY KV_REQUIRED_FILES "${file}\t${what}")
endfunction()

# CMake's own entries of the tools a build runs; its other tool entries
# (objdump, strip, ...) name tools this build never calls.
set(KV_CMAKE_TOOLS CMAKE_COMMAND CMAKE_CTEST_COMMAND CMAKE_MAKE_PROGRAM CMAKE_C_COMPILER
                   CMAKE_CXX_COMPILER CMAKE_RC_COMPILER CMAKE_AR CMAKE_RANLIB CMAKE_LINKER)

function(kv_write_requirements)
  get_property(lines GLOBAL PROPERTY KV_REQUIRED_FILES)
  foreach(tool IN LISTS KV_CMAKE_TOOLS)
    if(IS_ABSOLUTE "${${tool}}" AND EXISTS "${${tool}}")
      list(APPEND lines "${${tool}}\t${tool}")
    endif()
  endforeach()
  get_property(entries DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY CACHE_VARIABLES)
  foreach(entry IN LISTS entries)
    get_property(type CACHE ${entry} PROPERTY TYPE)
    set(value "${${entry}}")
    if(entry MATCHES "^CMAKE_" OR NOT type MATCHES "^(FILEPATH|PATH)$" OR NOT IS_ABSOLUTE "${value}"
       OR NOT EXISTS "${value}")
      continue()
    endif()
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${value}" in_source)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${value}" in_tree)
    if(NOT in_source AND NOT in_tree)
      list(APPEND lines "${value}\t${entry}")
    endif()
  endforeach()
  list(JOIN lines "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/kv-requirements.txt "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_write_requirements)
