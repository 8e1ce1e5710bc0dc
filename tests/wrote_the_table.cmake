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
    # "EXPECTED WRITTEN differ: byte 12, line 2", "cmp: EOF on WRITTEN after byte 57, in line 3"
    # (", line 3" before diffutils 3.9), or "cmp: EOF on WRITTEN which is empty"
    if(NOT different EQUAL 1 OR NOT compared MATCHES "line ([0-9]+)|which is empty")
      message(FATAL_ERROR "could not compare ${written_file} with ${expected_file}: cmp exited with "
                          "${different} and said: ${compared}")
    endif()
    set(line 1)
    if(CMAKE_MATCH_1)
      set(line ${CMAKE_MATCH_1})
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
