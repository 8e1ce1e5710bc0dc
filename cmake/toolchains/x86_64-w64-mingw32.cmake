# Cross-builds the 64-bit Windows (x64) program with Debian's MinGW-w64 compilers and runs
# its tests under Wine's 64-bit loader; tools/debian install windows-x64 installs them.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(mingw_triple x86_64-w64-mingw32)
set(wine_loader wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
set(TIMES_TABLE_DEBIAN_STEP windows-x64)  # named where Wine is missing
