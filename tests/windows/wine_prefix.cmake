# Creates the tests' Wine prefix (WINEPREFIX).
#   cmake -DWINE=wine -P wine_prefix.cmake
# Wine's server and the helpers it starts outlive wineboot by seconds; with their
# standard streams on /dev/null, nothing waits for them to let go of a pipe.
execute_process(COMMAND ${WINE} wineboot --init
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null COMMAND_ERROR_IS_FATAL ANY)
