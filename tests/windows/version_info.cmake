# Reads the version information back out of the program (windres decompiles the
# resources of a PE file) and fails unless it names the program, carries the project's
# version as numbers and as text, and has a description and the licence.
#   -DWINDRES=i686-w64-mingw32-windres -DPROGRAM=times-table.exe -DVERSION=1.0.0
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)  # windres's messages are translated: they are read in one language
execute_process(COMMAND "${WINDRES}" --input "${PROGRAM}" --output-format rc
                OUTPUT_VARIABLE resources COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "." ", " numbers "${VERSION}")
foreach(expected IN ITEMS
        "FILEVERSION ${numbers}, 0" "PRODUCTVERSION ${numbers}, 0"
        "VALUE \"FileVersion\", \"${VERSION}\"" "VALUE \"ProductVersion\", \"${VERSION}\""
        "VALUE \"ProductName\", \"times-table\"" "VALUE \"FileDescription\", \"Writes"
        "MIT License.\"")
  string(FIND "${resources}" "${expected}" position)
  if(position EQUAL -1)
    message(FATAL_ERROR "the version information lacks [${expected}]:\n${resources}")
  endif()
endforeach()
