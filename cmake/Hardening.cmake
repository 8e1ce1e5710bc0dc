# Compiler and linker hardening for programs built as ELF files by GCC or Clang.
# Each flag is checked first, so toolchains and architectures without it still build;
# configure names every flag it leaves out. The flags the target got are kept in its
# TIMES_TABLE_HARDENING_FLAGS property, for the test that looks for their marks.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

function(times_table_harden target)
  if(MSVC OR WIN32 OR APPLE)
    return()
  endif()
  # _FORTIFY_SOURCE only works with the optimiser on; undefine it first in case the
  # compiler already sets a level of its own.
  target_compile_options(${target} PRIVATE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  # Stack canaries, stack-clash probes and control-flow landing pads from the compiler;
  # from the linker read-only relocations once loaded, every symbol bound at start-up,
  # no executable stack.
  set(applied "")
  foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection
                        -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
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
    list(APPEND applied ${flag})
  endforeach()
  set_property(TARGET ${target} PROPERTY TIMES_TABLE_HARDENING_FLAGS ${applied})
endfunction()
