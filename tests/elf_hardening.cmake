# Reads the program's ELF headers and fails unless its relocations are made read-only
# after start-up (RELRO, with BIND_NOW where it links dynamically) and its stack
# cannot be executed.
#   cmake -DREADELF=readelf -DPROGRAM=path/to/times-table -P elf_hardening.cmake
execute_process(COMMAND "${READELF}" -lW "${PROGRAM}" OUTPUT_VARIABLE segments COMMAND_ERROR_IS_FATAL ANY)
if(NOT segments MATCHES "GNU_RELRO")
  message(FATAL_ERROR "no GNU_RELRO segment: relocations stay writable")
endif()
string(REGEX MATCH "GNU_STACK[^\n]*" stack "${segments}")
if(NOT stack MATCHES " RW ")
  message(FATAL_ERROR "the stack is not plain read-write: ${stack}")
endif()
execute_process(COMMAND "${READELF}" -dW "${PROGRAM}" OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if(dynamic MATCHES "Dynamic section at" AND NOT dynamic MATCHES "BIND_NOW")
  message(FATAL_ERROR "dynamically linked without BIND_NOW: RELRO covers only part of the relocations")
endif()
