# Compiler and linker hardening for ELF programs built by GCC or Clang, and the mark each
# flag leaves in the program, which the test Binary.IsHardened reads back
# (tests/hardening.cmake). Each flag is checked first, so toolchains and architectures
# without it still build; configure names every flag it leaves out.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# Pairs of a flag and the mark it leaves ("-": none that this program can show).
set(times_table_hardening_flags
  -fstack-protector-strong canary        # functions with a buffer on the stack check a canary
  -fstack-clash-protection -             # no stack frame here is large enough to need probes
  -fcf-protection          landing-pad   # x86 only: main, which the C library calls, begins with endbr
  -Wl,-z,relro             relro         # relocations read-only once loaded (linkers default to it too)
  -Wl,-z,noexecstack       noexec-stack  # no executable stack (likewise)
  -Wl,-z,separate-code     separate-code # only code in executable segments (x86's linkers default to it)
  -Wl,-z,now               bind-now)     # every symbol bound at start-up, where the program is dynamic

# Hardens the target and records the marks of the flags it got in its property
# TIMES_TABLE_HARDENING_MARKS.
function(times_table_harden target)
  if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    return()
  endif()
  # _FORTIFY_SOURCE only works with the optimiser on; undefine it first in case the compiler
  # already sets a level of its own. It leaves no mark: the program makes no call it checks.
  target_compile_options(${target} PRIVATE
    "$<$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  set(pairs ${times_table_hardening_flags})
  set(marks "")
  while(pairs)
    list(POP_FRONT pairs flag mark)
    string(MAKE_C_IDENTIFIER "toolchain_takes${flag}" supported)
    if(flag MATCHES "^-Wl,")
      check_linker_flag(CXX ${flag} ${supported})
    else()
      check_cxx_compiler_flag(${flag} ${supported})
    endif()
    if(NOT ${supported})
      message(STATUS "Hardening: the toolchain refuses ${flag}; building without it")
      continue()
    endif()
    if(flag MATCHES "^-Wl,")
      target_link_options(${target} PRIVATE ${flag})
    else()
      target_compile_options(${target} PRIVATE ${flag})
    endif()
    if(NOT mark STREQUAL "-")
      list(APPEND marks ${mark})
    endif()
  endwhile()
  set_property(TARGET ${target} PROPERTY TIMES_TABLE_HARDENING_MARKS ${marks})
endfunction()
