# wrote_the_table(WHAT STATUS WRITTEN EXPECTED [ABOUT...]): stops, saying what went wrong,
# unless a run exited with STATUS 0 and the file WRITTEN holds the bytes of the file
# EXPECTED; ABOUT follows a wrong status. Where the files differ, it names the first line
# that does, as expected and as written, in the escapes of sed's l command (\t a tab, \r a
# carriage return, $ the end of the line), as the black-box suite shows them. cmp compares,
# and both tools are read in C. Included by the checks' scripts.
function(wrote_the_table what status written_file expected_file)
  set(problems "")
  if(NOT status EQUAL 0)
    string(APPEND problems "\n  exited with ${status}, not 0" ${ARGN})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C cmp -- "${expected_file}" "${written_file}"
                  OUTPUT_VARIABLE compared ERROR_VARIABLE compared RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    # "EXPECTED WRITTEN differ: char 12, line 2"; "cmp: EOF on WRITTEN after byte 57, in line 3",
    # where a file ends within line 3; "cmp: EOF on WRITTEN after byte 56, line 2", where it
    # ends with line 2, so that line 3 is the first that differs; "cmp: EOF on WRITTEN which is
    # empty", where line 1 is.
    set(line 1)
    if(different EQUAL 1 AND compared MATCHES "after byte [0-9]+, line ([0-9]+)\n*$")
      math(EXPR line "${CMAKE_MATCH_1} + 1")
    elseif(different EQUAL 1 AND compared MATCHES ", (in )?line ([0-9]+)\n*$")
      set(line ${CMAKE_MATCH_2})
    elseif(NOT different EQUAL 1 OR NOT compared MATCHES "which is empty")
      message(FATAL_ERROR "could not compare ${written_file} with ${expected_file}: cmp exited with "
                          "${different} and said: ${compared}")
    endif()
    foreach(file IN ITEMS expected written)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C sed -n "${line}{l 0;q}" "${${file}_file}"
                      OUTPUT_VARIABLE ${file}_line OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      if(${file}_line STREQUAL "")
        set(${file}_line "nothing (the end)")
      endif()
      file(SIZE "${${file}_file}" ${file}_bytes)
    endforeach()
    string(APPEND problems "\n  wrote ${written_bytes} bytes where ${expected_bytes} were expected, differing first "
                           "at line ${line}:\n    expected ${expected_line}\n    written  ${written_line}")
  endif()
  if(problems)
    message(FATAL_ERROR "${what}${problems}")
  endif()
endfunction()
