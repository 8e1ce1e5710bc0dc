# Cross-builds the 64-bit Windows (x64) program with Debian's MinGW-w64 compilers
# (package g++-mingw-w64-x86-64) and runs its tests under Wine's 64-bit loader (packages
# wine, wine64).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(mingw_triple x86_64-w64-mingw32)
set(wine_loader wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
set(TIMES_TABLE_EMULATOR_PACKAGE "wine and wine64")  # named by the tests when Wine is missing
