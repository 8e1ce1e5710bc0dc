# Creates the tests' Wine prefix (WINEPREFIX).
#   cmake -DWINE=wine -P wine_prefix.cmake
# Wine's server and the helpers it starts outlive wineboot by seconds; with their
# standard streams on /dev/null, nothing waits for them to let go of a pipe.
execute_process(COMMAND ${WINE} wineboot --init
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null COMMAND_ERROR_IS_FATAL ANY)
# No display for Wine's desktop: a program that Wine starts after its server has gone idle
# and exited starts the desktop again, whose X11 or Wayland driver would complain on that
# case's standard error (Wine 10 says "XDG_RUNTIME_DIR is invalid or not set"). Wine's null
# graphics driver has no display to look for.
execute_process(COMMAND ${WINE} reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null COMMAND_ERROR_IS_FATAL ANY)
