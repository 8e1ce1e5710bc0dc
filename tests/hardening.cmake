# Reads the built program and its object files and fails unless they carry the marks
# that the hardening flags leave (the list is in cmake/Hardening.cmake).
#   cmake -DREADELF=readelf -DOBJDUMP=objdump -DPROGRAM=times-table "-DOBJECTS=a.o|b.o"
#         "-DMARKS=canary|landing-pad|..." -P hardening.cmake
# The canary is looked for in the object files, where the compiler put it whatever it did
# with the functions (clones, inlining, calls through a GOT); the rest in the program.
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)  # the tools' text is translated: it is read in one language
string(REPLACE "|" ";" marks "${MARKS}")
string(REPLACE "|" ";" objects "${OBJECTS}")

function(read tool option file result)
  execute_process(COMMAND "${tool}" ${option} "${file}" OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

if(canary IN_LIST marks)
  set(calls "")
  foreach(object IN LISTS objects)
    read("${READELF}" -sW "${object}" symbols)
    # i386 position-independent code calls the hidden __stack_chk_fail_local instead.
    if(symbols MATCHES " UND __stack_chk_fail(_local)?\n")
      list(APPEND calls "${object}")
    endif()
  endforeach()
  if(NOT calls)
    message(FATAL_ERROR "no stack canary: no object file calls __stack_chk_fail (${OBJECTS})")
  endif()
endif()

if(landing-pad IN_LIST marks)
  # GNU objdump and llvm-objdump (which CMake finds for Clang) name the option differently.
  if(OBJDUMP MATCHES "llvm-objdump")
    set(disassemble --disassemble-symbols=main)
  else()
    set(disassemble --disassemble=main)
  endif()
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn ${disassemble} "${PROGRAM}"
                  OUTPUT_VARIABLE code COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "<main>:\n[^\n]*" first_instruction "${code}")
  if(NOT first_instruction MATCHES "endbr(64|32)")
    message(FATAL_ERROR "main does not begin with an endbr landing pad: [${first_instruction}]")
  endif()
endif()

read("${READELF}" -lW "${PROGRAM}" segments)
if(relro IN_LIST marks AND NOT segments MATCHES "GNU_RELRO")
  message(FATAL_ERROR "no GNU_RELRO segment: relocations stay writable")
endif()
string(REGEX MATCH "GNU_STACK[^\n]*" stack "${segments}")
if(noexec-stack IN_LIST marks AND NOT stack MATCHES " RW ")
  message(FATAL_ERROR "the stack is not plain read-write: ${stack}")
endif()

read("${READELF}" -dW "${PROGRAM}" dynamic)
if(bind-now IN_LIST marks AND dynamic MATCHES "Dynamic section at" AND NOT dynamic MATCHES "BIND_NOW")
  message(FATAL_ERROR "dynamically linked without BIND_NOW: RELRO covers only part of the relocations")
endif()
