# Creates the tests' Wine prefix (WINEPREFIX) and keeps its Wine session for the cases.
#   cmake -DWINE=wine -DWINESERVER=wineserver -P wine_prefix.cmake
# The session's server starts first, made to stay for a minute after its last client:
# otherwise it ends with each case, and the next case starts Wine's helper programs
# (services.exe and the rest) again, under that case's environment and with its standard
# error. Wine's server and helpers outlive wineboot; with their standard streams on
# /dev/null, nothing waits for them to let go of a pipe.
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY "$ENV{WINEPREFIX}")  # the server works in it
execute_process(COMMAND "${WINESERVER}" -k INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
execute_process(COMMAND "${WINESERVER}" -p60
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${WINE}" wineboot --init
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null COMMAND_ERROR_IS_FATAL ANY)
