# Installs the build into an empty prefix, then runs the installed program and
# checks that the man page and the documents are where they belong.
#   cmake -DBUILD_DIR=build -DCONFIG=Release -DPREFIX=/tmp/x -DEXPECTED_OUTPUT=table.txt -P install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${PREFIX}"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

foreach(installed IN ITEMS bin/times-table share/man/man1/times-table.1.gz
                           share/doc/times-table/README.md share/doc/times-table/LICENSE)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "${installed} was not installed")
  endif()
endforeach()

execute_process(COMMAND "${PREFIX}/bin/times-table" OUTPUT_VARIABLE output RESULT_VARIABLE status)
file(READ "${EXPECTED_OUTPUT}" expected)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "the installed program (status ${status}) did not write the table")
endif()
