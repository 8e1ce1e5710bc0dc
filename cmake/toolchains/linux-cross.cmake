# Cross-builds the Linux program for another architecture with Debian's cross compiler,
# <triple>-g++, and runs its tests under qemu-user; tools/debian install linux-<arch>
# installs them. The target is TIMES_TABLE_ARCH, an architecture of
# cmake/architectures.cmake in Debian's words (the linux preset takes it from the
# environment), or a GNU triple in TIMES_TABLE_TARGET_TRIPLE, as debian/rules gives it.
include(${CMAKE_CURRENT_LIST_DIR}/../architectures.cmake)
set(known "")
foreach(entry IN LISTS times_table_architectures)
  string(REPLACE " " ";" fields "${entry}")
  list(GET fields 0 architecture)
  list(APPEND known ${architecture})
  if(architecture STREQUAL "${TIMES_TABLE_ARCH}" AND NOT TIMES_TABLE_TARGET_TRIPLE)
    list(GET fields 1 TIMES_TABLE_TARGET_TRIPLE)
  endif()
  list(GET fields 1 entry_triple)
  if(entry_triple STREQUAL "${TIMES_TABLE_TARGET_TRIPLE}")
    list(GET fields 2 qemu_processor)
    set(TIMES_TABLE_DEBIAN_STEP linux-${architecture})  # named where qemu is missing
  endif()
endforeach()
if(NOT TIMES_TABLE_TARGET_TRIPLE)
  list(JOIN known ", " known)
  message(FATAL_ERROR "Set TIMES_TABLE_ARCH to the architecture to build for (\"${TIMES_TABLE_ARCH}\" is none): "
                      "one of ${known}, such as TIMES_TABLE_ARCH=arm64 cmake --workflow --preset linux")
endif()
set(triple ${TIMES_TABLE_TARGET_TRIPLE})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TIMES_TABLE_TARGET_TRIPLE)  # for the probes

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${triple})
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest starts the cross-built program through qemu-user. Debian's qemu-user installs
# qemu-<cpu> (dynamic programs in Debian 12 and 13, static ones in testing, which has no
# qemu-user-static), and qemu-user-static installs qemu-<cpu>-static.
if(NOT qemu_processor)
  set(qemu_processor ${CMAKE_SYSTEM_PROCESSOR})
endif()
find_program(QEMU_PROGRAM NAMES qemu-${qemu_processor} qemu-${qemu_processor}-static)
if(QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM})
endif()
