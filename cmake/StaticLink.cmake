# The option TIMES_TABLE_STATIC: link the program fully statically, for the fastest start-up
# (bench/RESULTS.md has the figures). It needs the static C and C++ libraries, which not
# every system installs (Fedora keeps them in glibc-static and libstdc++-static), so its
# default comes from a probe: ON where a small static C++ program links.
#
# A probe that fails is not remembered, and neither is the OFF it gives: the next configure
# probes again, so installing the libraries is enough to get the static program. An explicit
# -DTIMES_TABLE_STATIC=ON that cannot link stops configure.
include(CheckCXXSourceCompiles)
include(CheckCXXSourceRuns)

function(times_table_static_link_works result)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#include <iostream>\nint main() { std::cout << 1 << std::endl; }" ${result})
  if(NOT ${result})
    unset(${result} CACHE)
  endif()
  set(${result} ${${result}} PARENT_SCOPE)
endfunction()

if(MSVC)
  option(TIMES_TABLE_STATIC "Link the program fully statically (not with MSVC)" OFF)
elseif(DEFINED TIMES_TABLE_STATIC AND NOT TIMES_TABLE_STATIC)
  # Chosen by whoever configured.
else()
  times_table_static_link_works(times_table_static_links)
  if(times_table_static_links)
    option(TIMES_TABLE_STATIC "Link the program fully statically, for the fastest start-up" ON)
  elseif(DEFINED TIMES_TABLE_STATIC)
    message(FATAL_ERROR "TIMES_TABLE_STATIC is ON, but a static C++ program does not link with this toolchain. "
                        "Install the static C and C++ libraries (glibc-static and libstdc++-static on Fedora), "
                        "or configure with -DTIMES_TABLE_STATIC=OFF.")
  else()
    message(STATUS "A static C++ program does not link here (no static C or C++ library): linking dynamically")
    set(TIMES_TABLE_STATIC OFF)
  endif()
endif()

# The static program's start file: crtbegin.o and --eh-frame-hdr rather than the
# crtbeginT.o that -static links, where a static program that throws and catches an
# exception links and runs that way (startup/README.md says why and how).
# TIMES_TABLE_STATIC_START_OPTIONS holds the link options.
set(TIMES_TABLE_STATIC_START_OPTIONS "")
set(TIMES_TABLE_STARTUP_LAID_OUT OFF)  # whether the program is linked with the start-up layout
# The start-up layout was made, and its gain measured, for x86-64 alone.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TIMES_TABLE_STARTUP_LAYOUT_TARGET ON)
else()
  set(TIMES_TABLE_STARTUP_LAYOUT_TARGET OFF)
endif()
# What a cross build with nothing to run its programs needs (the developer checks say it too),
# unless the caller says (debian/rules does).
if(NOT TIMES_TABLE_EMULATOR_REMEDY)
  set(TIMES_TABLE_EMULATOR_REMEDY "set CMAKE_CROSSCOMPILING_EMULATOR")
  if(TIMES_TABLE_DEBIAN_STEP)
    string(PREPEND TIMES_TABLE_EMULATOR_REMEDY
           "on Debian, tools/debian install ${TIMES_TABLE_DEBIAN_STEP} installs one, or ")
  endif()
endif()
option(TIMES_TABLE_STARTUP_LAYOUT "Place the code and data that the static program's start-up touches together" ON)

# Whether a static program that throws and catches an exception links and runs with the
# link options given; a failure is not remembered, so the next configure probes again.
function(times_table_static_program_unwinds result)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static ${ARGN})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_runs([=[
    #include <iostream>
    #include <stdexcept>
    #include <string>
    [[noreturn]] void fail() { throw std::runtime_error("unwound"); }
    void (*volatile thrower)() = fail;  // not inlined: the throw must leave its frame
    int main() {
      try { thrower(); } catch (const std::runtime_error& error) { std::cout << error.what() << std::endl; return 0; }
      return 1;
    }]=] ${result})
  if(NOT ${result})
    unset(${result} CACHE)
  endif()
  set(${result} ${${result}} PARENT_SCOPE)
endfunction()

function(times_table_probe_static_start)
  if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    message(STATUS "Static link: with the toolchain's own start file (the target is not ELF)")
    return()
  elseif(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "The static link's start file is chosen by running a small program, and this cross build "
                        "has no emulator to run it: ${TIMES_TABLE_EMULATOR_REMEDY}, or configure with "
                        "-DTIMES_TABLE_STATIC=OFF")
  endif()
  # Asked with the project's own flags, which may choose another target (-m32, --target).
  separate_arguments(flags NATIVE_COMMAND "${CMAKE_CXX_FLAGS}")
  if(CMAKE_CXX_COMPILER_TARGET)
    separate_arguments(target NATIVE_COMMAND "${CMAKE_CXX_COMPILE_OPTIONS_TARGET}${CMAKE_CXX_COMPILER_TARGET}")
    list(PREPEND flags ${target})
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} -print-file-name=crtbegin.o
                  OUTPUT_VARIABLE crtbegin OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT IS_ABSOLUTE "${crtbegin}" OR NOT EXISTS "${crtbegin}")
    message(STATUS "Static link: with the toolchain's own start file (the compiler has no crtbegin.o)")
    return()
  endif()
  set(start_dir "${PROJECT_BINARY_DIR}/static-start")
  configure_file("${crtbegin}" "${start_dir}/crtbeginT.o" COPYONLY)
  set(options "-B${start_dir}/" "-Wl,--eh-frame-hdr")
  times_table_static_program_unwinds(times_table_static_start_unwinds ${options})
  if(times_table_static_start_unwinds)
    set(start "starting with crtbegin.o and --eh-frame-hdr (${crtbegin})")
  else()
    set(start "with the toolchain's own start file (a static program with crtbegin.o does not unwind)")
    set(options "")
  endif()
  # The start-up layout: the input sections that start-up runs and touches, placed
  # together (startup/startup-layout.ld), so that it faults in fewer pages.
  set(laid_out OFF)
  if(NOT TIMES_TABLE_STARTUP_LAYOUT)
    # Turned off by whoever configured.
  elseif(NOT TIMES_TABLE_STARTUP_LAYOUT_TARGET)
    string(APPEND start ", without the start-up layout (made and measured for x86-64 only)")
  else()
    set(layout "-Wl,-T,${PROJECT_SOURCE_DIR}/startup/startup-layout.ld")
    times_table_static_program_unwinds(times_table_startup_layout_works ${options} ${layout})
    if(times_table_startup_layout_works)
      list(APPEND options ${layout})
      set(laid_out ON)
      string(APPEND start ", start-up's code and data laid out together")
    else()
      string(APPEND start ", without the start-up layout (a static program linked with it does not run)")
    endif()
  endif()
  message(STATUS "Static link: ${start}")
  set(TIMES_TABLE_STATIC_START_OPTIONS ${options} PARENT_SCOPE)
  set(TIMES_TABLE_STARTUP_LAID_OUT ${laid_out} PARENT_SCOPE)
endfunction()
if(TIMES_TABLE_STATIC)
  times_table_probe_static_start()
endif()
