# Prints the Linux architectures that CMakePresets.json has a linux-<arch> preset for, one
# line each: the architecture, in Debian's words, and the GNU triple the preset builds for.
#   cmake -P tools/architectures.cmake
#   arm64 aarch64-linux-gnu
#   ...
cmake_minimum_required(VERSION 3.19)  # string(JSON)
file(READ "${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json" presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
set(lines "")
foreach(index RANGE ${last})
  string(JSON name GET "${presets}" configurePresets ${index} name)
  string(JSON triple ERROR_VARIABLE no_triple
         GET "${presets}" configurePresets ${index} cacheVariables TIMES_TABLE_TARGET_TRIPLE)
  if(name MATCHES "^linux-(.+)$" AND NOT no_triple)
    string(APPEND lines "${CMAKE_MATCH_1} ${triple}\n")
  endif()
endforeach()
if(NOT lines)
  message(FATAL_ERROR "CMakePresets.json has no linux-<arch> preset that sets TIMES_TABLE_TARGET_TRIPLE")
endif()
# message() writes to standard error; the list goes to standard output.
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${lines}")
