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

# Only code in the executable segments: no read-only data, no ELF header or notes, that an
# attacker could run as instructions.
if(separate-code IN_LIST marks)
  read("${READELF}" -SW "${PROGRAM}" section_table)
  string(REPLACE "\n" ";" section_lines "${section_table}")
  set(code_sections "")
  foreach(line IN LISTS section_lines)
    # [Nr] Name Type Address Off Size ES Flg Lk Inf Al
    if(line MATCHES "^ *\\[ *[0-9]+\\] +([^ ]+) +[^ ]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +([A-Za-z]*) +[0-9]+ ")
      set(name "${CMAKE_MATCH_1}")
      if(CMAKE_MATCH_2 MATCHES "X")
        list(APPEND code_sections "${name}")
      endif()
    endif()
  endforeach()
  string(REPLACE "\n" ";" segment_lines "${segments}")
  set(segment 0)
  set(executable "")
  set(misplaced "")
  foreach(line IN LISTS segment_lines)
    if(line MATCHES "^  ([A-Z_]+) +0x[0-9a-f]+ 0x[0-9a-f]+ 0x[0-9a-f]+ 0x[0-9a-f]+ 0x[0-9a-f]+ ([RWE ]+) 0x")
      if(CMAKE_MATCH_1 STREQUAL "LOAD" AND CMAKE_MATCH_2 MATCHES "E")
        list(APPEND executable ${segment})
      endif()
      math(EXPR segment "${segment} + 1")
    elseif(line MATCHES "^   ([0-9]+) +(.*)$")
      math(EXPR number "${CMAKE_MATCH_1}")  # 01 is segment 1
      if(number IN_LIST executable)
        string(REGEX REPLACE " +" ";" mapped "${CMAKE_MATCH_2}")
        foreach(section IN LISTS mapped)
          if(section AND NOT section IN_LIST code_sections)
            list(APPEND misplaced "${section}")
          endif()
        endforeach()
      endif()
    endif()
  endforeach()
  if(executable STREQUAL "")  # (segment 0 is the first)
    message(FATAL_ERROR "readelf -lW shows no executable LOAD segment:\n${segments}")
  endif()
  if(misplaced)
    string(REPLACE ";" " " misplaced "${misplaced}")
    message(FATAL_ERROR "sections that are not code lie in an executable segment: ${misplaced}\n${segments}")
  endif()
endif()

read("${READELF}" -dW "${PROGRAM}" dynamic)
if(bind-now IN_LIST marks AND dynamic MATCHES "Dynamic section at" AND NOT dynamic MATCHES "BIND_NOW")
  message(FATAL_ERROR "dynamically linked without BIND_NOW: RELRO covers only part of the relocations")
endif()
