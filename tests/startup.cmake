# The start-up guard: fails when the program's work grows, in the figures that repeat
# exactly from run to run. Times are the benchmark's (bench/run.sh) and never checked.
# It fails when the program
#   - runs more than instruction_budget instructions inside main,
#   - runs, in all, more than whole_run_allowance instructions beyond the cheaper of the
#     C floors built by the same toolchain (the same nine lines from a static C program),
#   - executes code in more than code_page_budget distinct 4 KiB pages,
#   - makes other than nine write() calls,
#   - or one of those figures cannot be counted (a stripped program has no main to count in).
#   cmake -DVALGRIND=valgrind -DSTRACE=strace -DPROGRAM=times-table "-DFLOORS=floor|floor-pie"
#         -DWORK=folder -P startup.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)  # what it reads of the tools' output, it reads in one language

# Inside main: 52,331 instructions with GCC 12, 52,105 with GCC 14 and 50,019 with GCC 16
# when this was set, with room for a compiler or library update but not for a regression.
set(instruction_budget 75000)
# The C++ library's start-up and main: 97,973 on Debian 12, 74,634 on 13 and 72,472 on
# testing. A start-up that walks the unwind tables (over 300,000 with GCC 13 and later)
# is well past it.
set(whole_run_allowance 120000)
# Distinct pages of code executed, under valgrind (which skips the vDSO's set-up): 46 on
# Debian 12 with start-up's code laid out together (cmake/startup-layout.ld), 84 without.
# A layout list that stops matching a new toolchain fails here, before it costs time.
set(code_page_budget 60)
set(expected_writes 9)

foreach(setting IN ITEMS VALGRIND STRACE PROGRAM FLOORS WORK)
  if(NOT ${setting})
    message(FATAL_ERROR "startup.cmake needs -D${setting}=...")
  endif()
endforeach()
string(REPLACE "|" ";" floors "${FLOORS}")
file(MAKE_DIRECTORY "${WORK}")

# The count depends on the environment the program starts with (glibc's start-up reads
# it), so it is taken under env -i, where it repeats exactly.
function(count_instructions program result)  # ARGN: more callgrind options
  execute_process(COMMAND env -i "${VALGRIND}" --tool=callgrind --callgrind-out-file=/dev/null ${ARGN} "${program}"
                  OUTPUT_QUIET ERROR_VARIABLE log RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT log MATCHES "Collected : ([0-9]+)")
    message(FATAL_ERROR "could not count the instructions of ${program} ${ARGN}: valgrind exited with "
                        "${status} and said:\n${log}")
  endif()
  set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

count_instructions("${PROGRAM}" in_main --toggle-collect=main)
if(in_main EQUAL 0)
  message(FATAL_ERROR "could not count the instructions inside main of ${PROGRAM}: callgrind counted 0 "
                      "(is the program stripped?)")
endif()
count_instructions("${PROGRAM}" in_all)
set(floor "")
foreach(candidate IN LISTS floors)
  count_instructions("${candidate}" count)
  if(floor STREQUAL "" OR count LESS floor)
    set(floor ${count})
  endif()
endforeach()
math(EXPR beyond_floor "${in_all} - ${floor}")

set(accesses "${WORK}/startup-accesses.log")
execute_process(COMMAND env -i "${VALGRIND}" --tool=lackey --trace-mem=yes "--log-file=${accesses}" "${PROGRAM}"
                OUTPUT_QUIET ERROR_VARIABLE log RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not trace the code of ${PROGRAM}: valgrind exited with ${status} and said:\n${log}")
endif()
# Lackey's lines " I  0401a2c,3": an instruction's address, in hex; a page is all but its last three digits.
execute_process(COMMAND awk [[$1 == "I" { split($2, a, ","); page = substr(a[1], 1, length(a[1]) - 3)
                                          if (!(page in seen)) { seen[page]; n++ } } END { print n + 0 }]] "${accesses}"
                OUTPUT_VARIABLE code_pages OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT code_pages MATCHES "^[0-9]+$" OR code_pages EQUAL 0)
  message(FATAL_ERROR "could not count the code pages of ${PROGRAM} in ${accesses}: awk gave [${code_pages}]")
endif()

set(trace "${WORK}/startup-writes.log")
file(REMOVE "${trace}")
execute_process(COMMAND "${STRACE}" -e trace=write -o "${trace}" "${PROGRAM}"
                OUTPUT_QUIET ERROR_VARIABLE log RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${trace}")
  message(FATAL_ERROR "could not count the write() calls of ${PROGRAM}: strace exited with ${status} and said:\n${log}")
endif()
file(STRINGS "${trace}" writes REGEX "^write\\(")
list(LENGTH writes write_count)

set(problems "")
if(in_main GREATER instruction_budget)
  string(APPEND problems "\n  ran ${in_main} instructions inside main, over the budget of ${instruction_budget}")
endif()
if(beyond_floor GREATER whole_run_allowance)
  string(APPEND problems "\n  ran ${in_all} instructions in all, ${beyond_floor} more than the cheaper C floor's "
                         "${floor}; the allowance is ${whole_run_allowance}")
endif()
if(code_pages GREATER code_page_budget)
  string(APPEND problems "\n  executed code in ${code_pages} pages, over the budget of ${code_page_budget}: is start-up's "
                         "code still laid out together (cmake/startup-layout.ld, bench/startup_layout.py)?")
endif()
if(NOT write_count EQUAL expected_writes)
  string(APPEND problems "\n  made ${write_count} write() calls, not ${expected_writes}")
endif()
if(problems)
  message(FATAL_ERROR "the program${problems}")
endif()
message("Guard: ${in_main} instructions inside main (budget ${instruction_budget}), ${in_all} in all, "
        "${beyond_floor} more than the cheaper C floor (allowance ${whole_run_allowance}), code in ${code_pages} pages "
        "(budget ${code_page_budget}), ${write_count} write() calls.")
