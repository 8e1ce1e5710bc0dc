# Builds the program as a WebAssembly module for WASI (preview 1) with Debian's Clang, its
# wasm-ld and its WASI sysroot, and runs its tests under node's WASI through
# tests/wasi/run.mjs; tools/debian install wasi installs them.
set(CMAKE_SYSTEM_NAME WASI)  # described in wasi/Platform/WASI.cmake for CMake before 3.31
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/wasi)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER clang)

# The target: wasm32-wasip1, preview 1's name from Clang 18 on, where the compiler and the
# installed sysroot both have it (its C library, libc++ and compiler runtime), and the older
# wasm32-wasi elsewhere: Debian 12's Clang 14 does not know wasip1, and Debian 13's and
# testing's sysroots have no compiler runtime for it. Both name the same preview 1 ABI.
function(times_table_wasi_sysroot_has triple result)
  set(${result} FALSE PARENT_SCOPE)
  foreach(query IN ITEMS -print-file-name=libc.a -print-file-name=libc++.a -print-libgcc-file-name)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} --target=${triple} ${query} RESULT_VARIABLE status
                    OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT IS_ABSOLUTE "${file}" OR NOT EXISTS "${file}")
      return()  # a file the compiler cannot find comes back as its bare name
    endif()
  endforeach()
  set(${result} TRUE PARENT_SCOPE)
endfunction()
times_table_wasi_sysroot_has(wasm32-wasip1 wasip1_sysroot)
if(wasip1_sysroot)
  set(TIMES_TABLE_WASI_TRIPLE wasm32-wasip1)
else()
  set(TIMES_TABLE_WASI_TRIPLE wasm32-wasi)
endif()
set(CMAKE_CXX_COMPILER_TARGET ${TIMES_TABLE_WASI_TRIPLE})
set(CMAKE_C_COMPILER_TARGET ${TIMES_TABLE_WASI_TRIPLE})
set(CMAKE_ASM_COMPILER_TARGET ${TIMES_TABLE_WASI_TRIPLE})  # a stand-in of the page's tests
# Debian's wasm32 libc++ is built without exceptions: code that could throw would not link.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
# Clang 22 deprecates the name wasm32-wasi, which is all that a sysroot without wasip1 offers;
# the warning it gives for every command is about the name, not the program, and would be an
# error with the presets' warnings as errors. The native builds keep -Wdeprecated for the code.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} --target=${TIMES_TABLE_WASI_TRIPLE} -Werror=deprecated -fsyntax-only
                        -x c++ /dev/null RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-deprecated")
  set(CMAKE_C_FLAGS_INIT -Wno-deprecated)
endif()
# The binutils do not know WebAssembly; LLVM's own tools do. A configure that ran before
# LLVM was installed may have cached the binutils' tools, which are looked for again.
foreach(tool IN ITEMS STRIP OBJCOPY)
  string(TOLOWER ${tool} name)
  if(CMAKE_${tool} AND NOT CMAKE_${tool} MATCHES "llvm-${name}[^/]*$")
    unset(CMAKE_${tool} CACHE)
  endif()
  find_program(CMAKE_${tool} NAMES llvm-${name})
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/lib/${TIMES_TABLE_WASI_TRIPLE} /usr/include/${TIMES_TABLE_WASI_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest starts the module through node and the project's runner.
find_program(NODE_PROGRAM node)
if(NODE_PROGRAM)
  get_filename_component(runner ${CMAKE_CURRENT_LIST_DIR}/../../tests/wasi/run.mjs ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NODE_PROGRAM} ${runner})
endif()
set(TIMES_TABLE_DEBIAN_STEP wasi)  # named where node is missing
