# Installs the build into an empty prefix, then runs the installed program (through the
# emulator, for a cross build) and checks that the man page and the documents are where
# they belong.
#   cmake -DBUILD_DIR=build -DCONFIG=Release -DPREFIX=/tmp/x -DEMULATOR= -DPLATFORM=linux -DPROGRAM_NAME=times-table
#         -DEXPECTED_OUTPUT=table.txt -P install.cmake
# EMULATOR is the command that runs the program, as a CMake list (empty for a native build);
# RUN_LEFT_OUT, if set, says why the program cannot run here, and only the files are checked.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${PREFIX}"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

if(PLATFORM STREQUAL "windows")  # a flat layout
  set(program ${PROGRAM_NAME})
  set(documents README.md LICENSE)
else()
  set(program bin/${PROGRAM_NAME})
  set(documents share/man/man1/times-table.1.gz share/doc/times-table/README.md share/doc/times-table/LICENSE)
  if(PLATFORM STREQUAL "wasi")
    list(APPEND documents share/times-table/times-table.html)  # the web page
  endif()
endif()
foreach(installed IN LISTS program documents)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "${installed} was not installed")
  endif()
endforeach()

if(RUN_LEFT_OUT)
  message(STATUS "The installed files are all there; the program is not run: ${RUN_LEFT_OUT}")
  return()
endif()

# Compared as files: execute_process and file(READ) would both drop the CR of a CR LF.
execute_process(COMMAND ${EMULATOR} "${PREFIX}/${program}" INPUT_FILE /dev/null
                OUTPUT_FILE "${PREFIX}.output" RESULT_VARIABLE status)
file(READ "${EXPECTED_OUTPUT}" expected)
if(PLATFORM STREQUAL "windows")  # lines end in CR LF
  string(REPLACE "\n" "\r\n" expected "${expected}")
endif()
file(WRITE "${PREFIX}.expected" "${expected}")
include(${CMAKE_CURRENT_LIST_DIR}/wrote_the_table.cmake)
wrote_the_table("the installed program" "${status}" "${PREFIX}.output" "${PREFIX}.expected")
