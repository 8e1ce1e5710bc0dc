# The option TIMES_TABLE_STATIC: link the program fully statically, for the fastest start-up
# (bench/RESULTS.md has the figures). It needs the static C and C++ libraries, which not
# every system installs (Fedora keeps them in glibc-static and libstdc++-static), so its
# default comes from a probe: ON where a small static C++ program links.
#
# A probe that fails is not remembered, and neither is the OFF it gives: the next configure
# probes again, so installing the libraries is enough to get the static program. An explicit
# -DTIMES_TABLE_STATIC=ON that cannot link stops configure.
include(CheckCXXSourceCompiles)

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
