# What a tree takes from the system. Each program, library, header folder or
# package configuration is looked up at configure time, and a missing one
# stops the configure step with the Debian package that brings it:
#
#   kv_find_program(<variable> <package> <name>...)
#   kv_find_library(<variable> <package> <name>...)
#   kv_find_path(<variable> <package> <file> [find_path options])
#   kv_find_package(<name> <package>)
#   kv_require_file(<what> <file> <package>)   a file found another way
#
# At the end of the configure step the tree lists in kv-requirements.txt, one
# "<file><TAB><what>" a line, what this configure step used: the compilers
# and build tools, the result of every find_program, find_library,
# find_path, find_file and find_package the project's own CMake files make
# (these commands are wrapped for it, so that lookups written with them count
# too, and a cache entry of a lookup no longer made does not; lookups within
# a package the project finds count, those of GoogleTest's own build do
# not), and the files given to kv_require_file. A lookup that found nothing
# is listed as "-<TAB><what>". cmake/check-setup.sh maps the files to their
# packages and compares those with what cmake/setup.sh installs.
include_guard(GLOBAL)

# Whether the lookup being made is the project's: from one of its files, or
# within a package it looks for (KV_PROJECT_PACKAGES).
function(kv_project_lookup result)
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_CURRENT_LIST_FILE}" own)
  if(own OR KV_PROJECT_PACKAGES)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(kv_record_lookup variable)
  kv_project_lookup(project)
  if(NOT project)
    return()
  elseif(IS_ABSOLUTE "${${variable}}" AND EXISTS "${${variable}}")
    set_property(GLOBAL APPEND PROPERTY KV_REQUIRED_FILES "${${variable}}\t${variable}")
  else()
    list(JOIN ARGN " " names)
    set_property(GLOBAL APPEND PROPERTY KV_REQUIRED_FILES "-\t${variable} (${names})")
  endif()
endfunction()

# Macros, as the commands they wrap set variables in their caller's scope.
foreach(kind program library path file)
  cmake_language(EVAL CODE "
    macro(find_${kind} kv_variable)
      _find_${kind}(\${kv_variable} \${ARGN})
      kv_record_lookup(\${kv_variable} \${ARGN})
    endmacro()")
endforeach()
macro(find_package kv_package)
  kv_project_lookup(kv_project_${kv_package})
  if(kv_project_${kv_package})
    list(APPEND KV_PROJECT_PACKAGES ${kv_package})
  endif()
  _find_package(${kv_package} ${ARGN})
  if(kv_project_${kv_package})
    list(POP_BACK KV_PROJECT_PACKAGES)
    if(DEFINED ${kv_package}_DIR)
      kv_record_lookup(${kv_package}_DIR ${kv_package})
    endif()
  endif()
endmacro()

function(kv_missing what package)
  message(FATAL_ERROR "${what} was not found; it comes with the Debian package ${package}, "
                      "which `sudo bash cmake/setup.sh` installs.")
endfunction()

# A program or library (kind) under one of its names.
function(kv_find_named kind variable package)
  cmake_language(CALL find_${kind} ${variable} NAMES ${ARGN})
  if(NOT ${variable})
    list(JOIN ARGN " or " names)
    kv_missing("The ${kind} ${names}" ${package})
  endif()
endfunction()

function(kv_find_program variable package)
  kv_find_named(program ${variable} ${package} ${ARGN})
endfunction()

function(kv_find_library variable package)
  kv_find_named(library ${variable} ${package} ${ARGN})
endfunction()

# The file is listed, not the folder that holds it.
function(kv_find_path variable package file)
  _find_path(${variable} ${file} ${ARGN})
  if(NOT ${variable})
    kv_missing("The file ${file}" ${package})
  endif()
  kv_require_file(${variable} ${${variable}}/${file} ${package})
endfunction()

macro(kv_find_package name package)
  find_package(${name} CONFIG QUIET)
  if(NOT ${name}_FOUND)
    kv_missing("The CMake package ${name}" ${package})
  endif()
endmacro()

function(kv_require_file what file package)
  if(NOT EXISTS "${file}")
    kv_missing("${what} (${file})" ${package})
  endif()
  set_property(GLOBAL APPEND PROPERTY KV_REQUIRED_FILES "${file}\t${what}")
endfunction()

# The tools a build runs, which CMake found before this file was included;
# its other tool entries (objdump, strip, ...) name tools the build never
# calls.
set(KV_CMAKE_TOOLS CMAKE_COMMAND CMAKE_CTEST_COMMAND CMAKE_MAKE_PROGRAM CMAKE_C_COMPILER
                   CMAKE_CXX_COMPILER CMAKE_RC_COMPILER CMAKE_AR CMAKE_RANLIB CMAKE_LINKER)

function(kv_write_requirements)
  get_property(lines GLOBAL PROPERTY KV_REQUIRED_FILES)
  foreach(tool IN LISTS KV_CMAKE_TOOLS)
    if(IS_ABSOLUTE "${${tool}}" AND EXISTS "${${tool}}")
      list(APPEND lines "${${tool}}\t${tool}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/kv-requirements.txt "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_write_requirements)
