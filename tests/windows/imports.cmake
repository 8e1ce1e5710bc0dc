# Fails unless the program is a console PE file of the format given (pei-i386 for x86,
# pei-x86-64 for x64) that imports only DLLs every Windows has: the MinGW runtime
# (libstdc++, libgcc, winpthread) must be linked in.
#   -DOBJDUMP=i686-w64-mingw32-objdump -DPROGRAM=times-table.exe -DFORMAT=pei-i386
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)  # objdump's text is translated: it is read in one language
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(NOT headers MATCHES "file format ${FORMAT}\n")
  string(REGEX MATCH "file format [^\n]*" format "${headers}")
  message(FATAL_ERROR "objdump -p says [${format}] of ${PROGRAM}, not [file format ${FORMAT}]")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+00000003")
  message(FATAL_ERROR "not a console (CUI) program")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "no imports found in the headers")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|api-ms-win-[a-z0-9-]+)\\.dll$")
    message(FATAL_ERROR "imports ${dll}, which is not a system DLL")
  endif()
endforeach()
