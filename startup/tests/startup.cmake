# The start-up guard: fails when the program's work grows, in the figures that repeat
# exactly from run to run. Times are the benchmark's (bench/run.sh) and never checked;
# bench/RESULTS.md has the figures measured.
# It fails when the program
#   - runs more than instruction_budget instructions inside main,
#   - runs, in all, more than whole_run_allowance instructions beyond the cheaper of the
#     C floors built by the same toolchain (the same nine lines from a static C program),
#   - where it is linked with the start-up layout (startup/startup-layout.ld, x86-64 only),
#     executes any code of its .text outside the laid-out region, on this CPU as it is, or
#     told that it has no AVX-512, or no AVX2 either (the C library picks the string
#     functions' variants by CPU): the list has stopped matching start-up, and no budget
#     is needed, since every instruction start-up runs belongs in the region,
#   - where it is traced (below), takes more minor page faults or a larger peak resident set
#     size, from its exec to its exit, than the figures allow, on the CPU that takes the most
#     (its memory: a page written in .bss is a fault and 4 KiB more),
#   - is a larger file than the figures allow (data kept that start-up maps and reads),
#   - makes other than nine write() calls,
#   - or one of those figures cannot be counted (a stripped program has no main to count in).
#   cmake -DVALGRIND=valgrind -DSTRACE=strace -DPROGRAM=times-table "-DFLOORS=floor|floor-pie"
#         -DWORK=folder [-DTRACER=startup_trace -DREADELF=readelf -DNM=nm] -P startup.cmake
# TRACER (startup/startup_trace.c, built) is given where the program is laid out, and only there.
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)  # what it reads of the tools' output, it reads in one language

# The figures, measured with each release's own toolchain (its static program, and the
# cheaper of its two C floors): instructions inside main, in the whole run, and beyond the
# floor; the traced run's minor page faults and peak RSS (KiB); the program's size (bytes).
# A start-up that walks the unwind tables (over 300,000 instructions with GCC 13 and
# later) is far beyond them.
#   release          inside main   whole run   beyond the floor   faults   peak RSS   size
set(figures
  "Debian 12         52429         115601      98140              21       540        1633296"
  "Debian 13         52203         108616      74708              19       536        1661904"
  "Debian testing    50117         104946      72605              18       520        1687128")
# The budgets leave 5% for a compiler or library update, and no more: inside main, 5% of
# main's figure; beyond the floor, 5% of the whole run's; of each other figure, 5% of it;
# each rounded up (a single page fault more is within 5% of 19). A growth of 10% in any fails.
set(margin_percent 5)
set(expected_writes 9)
# Each tool's run, in seconds: a program that hangs fails the guard rather than holding it.
set(time_limit 300)
# The CPUs start-up is traced on: as it is, and as glibc sees one without AVX-512, and one
# without AVX2 either.
set(cpus "as it is" "without AVX-512" "without AVX2")
set(cpu_tunables "" "-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD"
                 "-AVX2,-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD")

foreach(setting IN ITEMS VALGRIND STRACE PROGRAM FLOORS WORK)
  if(NOT ${setting})
    message(FATAL_ERROR "startup.cmake needs -D${setting}=...")
  endif()
endforeach()

# This release's figures, from os-release(5) (/etc/os-release, or /usr/lib/os-release);
# elsewhere, the largest budgets of all, said as such (a release of its own should have a
# line above). A value may be bare, or in double quotes (with \-escapes) or single quotes.
set(os_id "")
set(os_version "")
foreach(os_release IN ITEMS /etc/os-release /usr/lib/os-release)
  if(EXISTS ${os_release})
    file(STRINGS ${os_release} os_fields REGEX "^(ID|VERSION_ID)=")
    foreach(field IN LISTS os_fields)
      string(REGEX REPLACE "^[A-Z_]+=" "" value "${field}")
      if(value MATCHES "^\"(.*)\"$")
        string(REGEX REPLACE "\\\\(.)" "\\1" value "${CMAKE_MATCH_1}")
      elseif(value MATCHES "^'(.*)'$")
        set(value "${CMAKE_MATCH_1}")
      endif()
      if(field MATCHES "^ID=")
        set(os_id "${value}")
      else()
        set(os_version "${value}")
      endif()
    endforeach()
    break()
  endif()
endforeach()
if(os_id STREQUAL "debian" AND os_version STREQUAL "")
  set(os_version testing)
endif()
set(release "")
set(instruction_budget 0)
set(whole_run_allowance 0)
set(fault_budget 0)
set(peak_budget 0)
set(size_budget 0)
foreach(line IN LISTS figures)
  string(REGEX MATCH "^Debian ([^ ]+) +([0-9]+) +([0-9]+) +([0-9]+) +([0-9]+) +([0-9]+) +([0-9]+)$" line "${line}")
  set(name ${CMAKE_MATCH_1})
  math(EXPR main_budget "${CMAKE_MATCH_2} + (${CMAKE_MATCH_2} * ${margin_percent} + 99) / 100")
  math(EXPR floor_allowance "${CMAKE_MATCH_4} + (${CMAKE_MATCH_3} * ${margin_percent} + 99) / 100")
  math(EXPR faults "${CMAKE_MATCH_5} + (${CMAKE_MATCH_5} * ${margin_percent} + 99) / 100")
  math(EXPR peak "${CMAKE_MATCH_6} + (${CMAKE_MATCH_6} * ${margin_percent} + 99) / 100")
  math(EXPR size "${CMAKE_MATCH_7} + (${CMAKE_MATCH_7} * ${margin_percent} + 99) / 100")
  if(os_id STREQUAL "debian" AND os_version STREQUAL name)
    set(release "Debian ${name}")
    set(instruction_budget ${main_budget})
    set(whole_run_allowance ${floor_allowance})
    set(fault_budget ${faults})
    set(peak_budget ${peak})
    set(size_budget ${size})
    break()
  endif()
  foreach(budget IN ITEMS main_budget:instruction_budget floor_allowance:whole_run_allowance faults:fault_budget
                          peak:peak_budget size:size_budget)
    string(REPLACE ":" ";" budget "${budget}")
    list(GET budget 0 this)
    list(GET budget 1 largest)
    if(${this} GREATER ${largest})
      set(${largest} ${${this}})
    endif()
  endforeach()
endforeach()
if(release STREQUAL "")
  set(release "no release with figures of its own (${os_id} ${os_version}): the largest budgets")
endif()
string(REPLACE "|" ";" floors "${FLOORS}")
file(MAKE_DIRECTORY "${WORK}")

# The count depends on the environment the program starts with (glibc's start-up reads
# it), so it is taken under env -i, where it repeats exactly; and on what its standard
# streams are (the C library asks), so those are /dev/null, as in the benchmark.
function(count_instructions program result)  # ARGN: more callgrind options
  execute_process(COMMAND env -i "${VALGRIND}" --tool=callgrind --callgrind-out-file=/dev/null ${ARGN} "${program}"
                  INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_VARIABLE log RESULT_VARIABLE status
                  TIMEOUT ${time_limit})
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

# The code start-up executes, on each CPU, outside the laid-out region of .text.
set(code_pages "")
set(outside "")
if(TRACER)
  foreach(setting IN ITEMS READELF NM)
    if(NOT ${setting})
      message(FATAL_ERROR "startup.cmake needs -D${setting}=... with -DTRACER")
    endif()
  endforeach()
  execute_process(COMMAND "${READELF}" -SW "${PROGRAM}" OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  # "  [14] .text  PROGBITS  0000000000401000 001000 0a1234 00  AX  0   0 64": where each
  # section begins, and how long it is.
  foreach(section IN ITEMS region text)
    if(section STREQUAL "region")
      set(name .text.startup_layout)
    else()
      set(name .text)
    endif()
    string(REPLACE "." "\\." pattern "${name}")
    if(NOT sections MATCHES "\\] ${pattern} +[A-Z]+ +([0-9a-f]+) [0-9a-f]+ ([0-9a-f]+) ")
      message(FATAL_ERROR "${PROGRAM} has no section ${name} (so it is not linked with the start-up layout, if "
                          "that is the one missing: TIMES_TABLE_STARTUP_LAYOUT is OFF, or configure's probe of it "
                          "failed, as its Static link: line says); readelf -SW shows:\n${sections}")
    endif()
    set(${section}_start 0x${CMAKE_MATCH_1})
    math(EXPR ${section}_end "0x${CMAKE_MATCH_1} + 0x${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
  endforeach()
  # The traces single-step the program, which takes seconds: all of them at once, side by side.
  set(traces "")
  set(index 0)
  foreach(tunables IN LISTS cpu_tunables)
    set(environment "")
    if(tunables)
      set(environment GLIBC_TUNABLES=glibc.cpu.hwcaps=${tunables})
    endif()
    list(APPEND traces COMMAND "${TRACER}" -o "${WORK}/startup-code-${index}.log" "${PROGRAM}" ${environment})
    math(EXPR index "${index} + 1")
  endforeach()
  execute_process(${traces} INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE log RESULTS_VARIABLE statuses
                  TIMEOUT ${time_limit})
  # Each trace's last line: "startup_trace: N instructions, exit status 0, F minor page
  # faults, peak RSS K KiB"; the most of each, of the three.
  string(REGEX MATCHALL "[0-9]+ minor page faults, peak RSS [0-9]+ KiB" memory "${log}")
  list(LENGTH memory traced)
  if(NOT statuses MATCHES "^0;0;0$" OR NOT traced EQUAL 3)
    message(FATAL_ERROR "could not trace the code of ${PROGRAM}: ${TRACER} exited with ${statuses} (on this CPU "
                        "as it is, and told it has no AVX-512, and no AVX2) and said:\n${log}")
  endif()
  set(page_faults 0)
  set(peak_kib 0)
  foreach(run IN LISTS memory)
    string(REGEX MATCH "^([0-9]+) minor page faults, peak RSS ([0-9]+) KiB$" run "${run}")
    if(CMAKE_MATCH_1 GREATER page_faults)
      set(page_faults ${CMAKE_MATCH_1})
    endif()
    if(CMAKE_MATCH_2 GREATER peak_kib)
      set(peak_kib ${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(page_faults EQUAL 0 OR peak_kib EQUAL 0)
    message(FATAL_ERROR "could not read the memory of ${PROGRAM} from /proc (is it mounted?): ${TRACER} said:\n${log}")
  endif()
  set(index 0)
  foreach(cpu IN LISTS cpus)
    set(addresses "${WORK}/startup-code-${index}.log")
    math(EXPR index "${index} + 1")
    execute_process(COMMAND awk -v region_start=${region_start} -v region_end=${region_end}
                            -v text_start=${text_start} -v text_end=${text_end}
                            -f "${CMAKE_CURRENT_LIST_DIR}/startup_code.awk" "${addresses}"
                    OUTPUT_VARIABLE found RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT found MATCHES "pages ([0-9]+)\n$" OR CMAKE_MATCH_1 EQUAL 0)
      message(FATAL_ERROR "could not count the code of ${PROGRAM} in ${addresses}: awk exited with ${status} "
                          "and gave [${found}]")
    endif()
    list(APPEND code_pages "${CMAKE_MATCH_1} ${cpu}")
    if(found MATCHES "outside")
      file(WRITE "${WORK}/startup-outside.log" "${found}")
      execute_process(COMMAND "${NM}" -n --defined-only "${PROGRAM}" OUTPUT_FILE "${WORK}/startup-symbols.log"
                      COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND awk -v mode=name -f "${CMAKE_CURRENT_LIST_DIR}/startup_code.awk"
                              "${WORK}/startup-symbols.log" "${WORK}/startup-outside.log"
                      OUTPUT_VARIABLE functions COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCHALL "outside" lines "${found}")
      list(LENGTH lines count)
      string(REGEX MATCHALL "[^\n]+" functions "${functions}")
      list(LENGTH functions named)
      list(SUBLIST functions 0 20 functions)
      list(JOIN functions ", " functions)
      if(named GREATER 20)
        math(EXPR more "${named} - 20")
        string(APPEND functions " and ${more} more")
      endif()
      list(APPEND outside "\n  ran ${count} instructions outside the laid-out region on this CPU ${cpu}, in ${functions}")
    endif()
  endforeach()
  list(JOIN code_pages ", " code_pages)
endif()

set(trace "${WORK}/startup-writes.log")
file(REMOVE "${trace}")
execute_process(COMMAND "${STRACE}" -e trace=write -o "${trace}" "${PROGRAM}"
                OUTPUT_QUIET ERROR_VARIABLE log RESULT_VARIABLE status TIMEOUT ${time_limit})
if(NOT status EQUAL 0 OR NOT EXISTS "${trace}")
  message(FATAL_ERROR "could not count the write() calls of ${PROGRAM}: strace exited with ${status} and said:\n${log}")
endif()
file(STRINGS "${trace}" writes REGEX "^write\\(")
list(LENGTH writes write_count)

file(SIZE "${PROGRAM}" size)

set(problems "")
if(in_main GREATER instruction_budget)
  string(APPEND problems "\n  ran ${in_main} instructions inside main, over the budget of ${instruction_budget}")
endif()
if(beyond_floor GREATER whole_run_allowance)
  string(APPEND problems "\n  ran ${in_all} instructions in all, ${beyond_floor} more than the cheaper C floor's "
                         "${floor}; the allowance is ${whole_run_allowance}")
endif()
if(outside)
  string(APPEND problems ${outside} "\n  (does startup/startup-layout.ld still list start-up's code? "
                         "startup/startup_layout.py says how to make it again)")
endif()
if(TRACER AND page_faults GREATER fault_budget)
  string(APPEND problems "\n  took ${page_faults} minor page faults, over the budget of ${fault_budget}")
endif()
if(TRACER AND peak_kib GREATER peak_budget)
  string(APPEND problems "\n  had a peak RSS of ${peak_kib} KiB, over the budget of ${peak_budget}")
endif()
if(size GREATER size_budget)
  string(APPEND problems "\n  is ${size} bytes, over the budget of ${size_budget}")
endif()
if(NOT write_count EQUAL expected_writes)
  string(APPEND problems "\n  made ${write_count} write() calls, not ${expected_writes}")
endif()
if(problems)
  message(FATAL_ERROR "the program${problems}")
endif()
if(TRACER)
  string(CONCAT layout "4 KiB pages of code executed on this CPU ${code_pages}, none outside the laid-out region, "
                "${page_faults} minor page faults (budget ${fault_budget}), peak RSS ${peak_kib} KiB (budget ${peak_budget})")
else()
  set(layout "no start-up layout to check")
endif()
message("Guard (${release}): ${in_main} instructions inside main (budget ${instruction_budget}), ${in_all} in all, "
        "${beyond_floor} more than the cheaper C floor (allowance ${whole_run_allowance}), ${layout}, "
        "${size} bytes (budget ${size_budget}), ${write_count} write() calls.")
