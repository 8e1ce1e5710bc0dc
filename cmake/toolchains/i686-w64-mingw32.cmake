# Cross-builds the 32-bit Windows (x86) program with Debian's MinGW-w64 compilers and runs
# its tests under Wine; tools/debian install windows-x86 installs them.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(mingw_triple i686-w64-mingw32)
set(wine_loader wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
set(TIMES_TABLE_DEBIAN_STEP windows-x86)  # named where Wine is missing
