# Runs the cross-built program once, through the emulator, and checks what it did.
#   -DEMULATOR=wine -DPROGRAM=times-table.exe [-DARGUMENTS="a 'b c'"] -DOUTPUT=file
#   then either -DEXPECTED_OUTPUT=fixture: status 0, nothing on standard error and
#   exactly the fixture's bytes on standard output;
#   or -DEXPECT_WRITE_ERROR=ON: status 1 and one diagnostic line on standard error.
separate_arguments(arguments UNIX_COMMAND "${ARGUMENTS}")
execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}" ${arguments}
  OUTPUT_FILE "${OUTPUT}"
  ERROR_VARIABLE error
  RESULT_VARIABLE status)

if(EXPECT_WRITE_ERROR)
  set(expected_status 1)
  set(expected_error "^times-table: write error: [^\n]+\n$")  # exactly one line
else()
  set(expected_status 0)
  set(expected_error "^$")
endif()
if(NOT status EQUAL expected_status)
  message(FATAL_ERROR "exit status ${status}, not ${expected_status}; standard error: [${error}]")
endif()
if(NOT error MATCHES "${expected_error}")
  message(FATAL_ERROR "unexpected standard error: [${error}]")
endif()

if(EXPECTED_OUTPUT)
  file(READ "${OUTPUT}" actual HEX)
  file(READ "${EXPECTED_OUTPUT}" expected HEX)
  if(NOT actual STREQUAL expected)
    file(SIZE "${OUTPUT}" actual_size)
    file(SIZE "${EXPECTED_OUTPUT}" expected_size)
    message(FATAL_ERROR
      "standard output (${actual_size} bytes) differs from ${EXPECTED_OUTPUT} (${expected_size} bytes)")
  endif()
endif()
