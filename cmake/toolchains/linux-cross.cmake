# Cross-builds the Linux program for another architecture with Debian's cross compiler,
# <triple>-g++, and runs its tests under qemu-user; tools/debian install linux-<arch>
# installs them. The target is the GNU triple in TIMES_TABLE_TARGET_TRIPLE, such as
# aarch64-linux-gnu; the linux-<arch> presets set it.
if(NOT TIMES_TABLE_TARGET_TRIPLE)
  message(FATAL_ERROR "Set TIMES_TABLE_TARGET_TRIPLE to the target's GNU triple, such as aarch64-linux-gnu")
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

# CTest starts the cross-built program through qemu-user, which names some processors
# its own way. Debian's qemu-user installs qemu-<cpu> (dynamic programs in Debian 12 and
# 13, static ones in testing, which has no qemu-user-static), and qemu-user-static
# installs qemu-<cpu>-static.
set(qemu_processor ${CMAKE_SYSTEM_PROCESSOR})
if(qemu_processor MATCHES "^i.86$")
  set(qemu_processor i386)
elseif(qemu_processor STREQUAL "powerpc64le")
  set(qemu_processor ppc64le)
endif()
find_program(QEMU_PROGRAM NAMES qemu-${qemu_processor} qemu-${qemu_processor}-static)
if(QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM})
endif()
# Named where qemu is missing: the step of the linux-<arch> preset for this triple.
execute_process(COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_LIST_DIR}/../../tools/architectures.cmake
                OUTPUT_VARIABLE presets ERROR_QUIET)
if(presets MATCHES "(^|\n)([^ \n]+) ${triple}\n")
  set(TIMES_TABLE_DEBIAN_STEP linux-${CMAKE_MATCH_2})
endif()
