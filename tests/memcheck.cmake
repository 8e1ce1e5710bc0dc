# Runs the program under valgrind's memcheck and fails when memcheck finds an error or a
# leak, or when the program does not write the table (memcheck runs the program another
# way than a plain start) or exit with 0.
#   cmake "-DMEMCHECK=valgrind|--quiet|..." -DPROGRAM=times-table -DEXPECTED_OUTPUT=table.txt
#         -DOUTPUT=memcheck-output -P memcheck.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)  # valgrind's report is read by people: in one language, as in the rest of the log
string(REPLACE "|" ";" memcheck "${MEMCHECK}")
execute_process(COMMAND ${memcheck} "${PROGRAM}" INPUT_FILE /dev/null OUTPUT_FILE "${OUTPUT}"
                ERROR_VARIABLE report RESULT_VARIABLE status)
include(${CMAKE_CURRENT_LIST_DIR}/wrote_the_table.cmake)
wrote_the_table("the program" "${status}" "${OUTPUT}" "${EXPECTED_OUTPUT}" ", under memcheck, which said:\n${report}")
