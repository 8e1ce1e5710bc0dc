# Cross-builds the 32-bit Windows (x86) program with Debian's MinGW-w64 compilers
# (package g++-mingw-w64-i686) and runs its tests under Wine (packages wine, wine32:i386).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(mingw_triple i686-w64-mingw32)
set(wine_loader wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
set(TIMES_TABLE_EMULATOR_PACKAGE "wine and wine32:i386")  # named by the tests when Wine is missing
