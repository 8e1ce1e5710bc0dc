# Builds the program as a WebAssembly module for WASI (preview 1) with Debian's Clang, its
# wasm-ld (package lld) and its WASI sysroot (wasi-libc, libc++-dev-wasm32 and
# libclang-rt-dev-wasm32), and runs its tests under node's WASI (package nodejs) through
# tests/wasi/run.mjs.
set(CMAKE_SYSTEM_NAME WASI)  # described in wasi/Platform/WASI.cmake
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/wasi)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
# Debian's wasm32 libc++ is built without exceptions: code that could throw would not link.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
# The binutils do not know WebAssembly; LLVM's own tools do.
find_program(CMAKE_STRIP NAMES llvm-strip)
find_program(CMAKE_OBJCOPY NAMES llvm-objcopy)

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest starts the module through node; --no-warnings keeps node's notice that WASI is
# experimental off standard error.
find_program(NODE_PROGRAM node)
if(NODE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NODE_PROGRAM} --no-warnings ${CMAKE_CURRENT_LIST_DIR}/../../tests/wasi/run.mjs)
endif()
set(TIMES_TABLE_EMULATOR_PACKAGE nodejs)  # named by the tests when no emulator is found
