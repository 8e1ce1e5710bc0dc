# CPack: a .tar.gz on Linux, a .zip for Windows. The Debian package is debian/'s, made by
# dpkg-buildpackage (docs/packaging.md). With SOURCE_DATE_EPOCH set, the archives are the
# same from any build folder.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The times-table developers")
set(CPACK_STRIP_FILES ON)
# cpack stages the files by installing the one component they all belong to, so that the
# list of what it installed goes to a file of its own (install_manifest_times-table.txt).
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME};/")
set(CPACK_SOURCE_GENERATOR "")
# Run by cpack once the files of a package are staged, before it archives them: the check
# that strip-nondeterminism is there when it will be needed, the compilers' .comment notes
# taken out of the program, and the same permissions in every package whatever the
# builder's umask.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageContents.cmake)
# Run by cpack once it has made a package: the same bytes from every build machine.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ReproduciblePackages.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # Named as Windows names its processors: x86, x64.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(AMD64|x86_64)$")
    set(CPACK_SYSTEM_NAME windows-x64)
  else()
    set(CPACK_SYSTEM_NAME windows-x86)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
elseif(CMAKE_SYSTEM_NAME STREQUAL "WASI")
  # One module for every WASI runtime: no Debian package, an archive of the usual layout.
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME wasm32-wasi)
  set(CPACK_TIMES_TABLE_OBJCOPY ${CMAKE_OBJCOPY})
else()
  set(CPACK_GENERATOR TGZ)
  # Named after the target's architecture, which cpack finds out.
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageArchitecture.cmake)
  set(CPACK_TIMES_TABLE_TRIPLE "${CMAKE_LIBRARY_ARCHITECTURE}")
  set(CPACK_TIMES_TABLE_PROCESSOR "${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_TIMES_TABLE_OBJCOPY ${CMAKE_OBJCOPY})
endif()

include(CPack)
