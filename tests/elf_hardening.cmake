# Reads the built program and fails unless it carries what the hardening gives it.
#   cmake -DREADELF=readelf -DOBJDUMP=objdump -DPROGRAM=times-table "-DFLAGS=flag|flag|..."
#         -P elf_hardening.cmake
# FLAGS are the hardening flags the toolchain took. Always checked: relocations that are
# read-only after start-up (RELRO) and a stack that cannot be executed, which a linker may
# give by default. Then the marks that only the flags leave, so that the same program
# built without them fails:
#   -fstack-protector-strong  the function that keeps the diagnostic on the stack
#                             (report_write_error, or main where it is inlined) checks a canary
#   -fcf-protection           main begins with an endbr landing pad (x86)
#   -Wl,-z,now                a dynamic program is bound at start-up (BIND_NOW)
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" flags "${FLAGS}")

execute_process(COMMAND "${READELF}" -lW "${PROGRAM}" OUTPUT_VARIABLE segments COMMAND_ERROR_IS_FATAL ANY)
if(NOT segments MATCHES "GNU_RELRO")
  message(FATAL_ERROR "no GNU_RELRO segment: relocations stay writable")
endif()
string(REGEX MATCH "GNU_STACK[^\n]*" stack "${segments}")
if(NOT stack MATCHES " RW ")
  message(FATAL_ERROR "the stack is not plain read-write: ${stack}")
endif()

# GNU objdump and llvm-objdump (which CMake finds for Clang) name the option differently.
if(OBJDUMP MATCHES "llvm-objdump")
  set(disassemble_option --disassemble-symbols=)
else()
  set(disassemble_option --disassemble=)
endif()
function(disassemble symbol result)
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${disassemble_option}${symbol}" "${PROGRAM}"
                  OUTPUT_VARIABLE code COMMAND_ERROR_IS_FATAL ANY)
  set(${result} "${code}" PARENT_SCOPE)
endfunction()
disassemble(main main_code)
if(NOT main_code MATCHES "<main>:")
  message(FATAL_ERROR "no symbol main in ${PROGRAM}: the checks below need the symbol table")
endif()

if("-fstack-protector-strong" IN_LIST flags)
  disassemble(_ZN12_GLOBAL__N_118report_write_errorEi report_code)
  if(NOT "${main_code}${report_code}" MATCHES "__stack_chk_fail")
    message(FATAL_ERROR "no stack canary in report_write_error or main")
  endif()
endif()

if("-fcf-protection" IN_LIST flags)
  string(REGEX MATCH "<main>:\n[^\n]*" first_instruction "${main_code}")
  if(NOT first_instruction MATCHES "endbr(64|32)")
    message(FATAL_ERROR "main does not begin with an endbr landing pad: ${first_instruction}")
  endif()
endif()

execute_process(COMMAND "${READELF}" -dW "${PROGRAM}" OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if("-Wl,-z,now" IN_LIST flags AND dynamic MATCHES "Dynamic section at" AND NOT dynamic MATCHES "BIND_NOW")
  message(FATAL_ERROR "dynamically linked without BIND_NOW: RELRO covers only part of the relocations")
endif()
