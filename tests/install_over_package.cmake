# An install must stop, before it writes anything, where a Debian package owns a file it
# would write: tried with a dpkg database of the test's own (DPKG_ADMINDIR), in which a
# package owns the program's path in a scratch prefix, installed into through that prefix
# and through a symbolic link to it (as /bin is to /usr/bin on a merged /usr).
#   cmake -DBUILD_DIR=build -DCONFIG=Release -DSCRATCH=/tmp/x -DPROGRAM_NAME=times-table -P install_over_package.cmake
cmake_minimum_required(VERSION 3.25)
find_program(DPKG_QUERY dpkg-query)
if(NOT DPKG_QUERY)
  message("left out: no dpkg-query here, and the install checks nothing without it")
  return()
endif()
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/prefix/bin" "${SCRATCH}/dpkg/info")
file(REAL_PATH "${SCRATCH}" scratch)
file(CREATE_LINK "${scratch}/prefix" "${scratch}/alias" SYMBOLIC)
file(WRITE "${scratch}/dpkg/status" "Package: owner-of-the-path\nStatus: install ok installed\nVersion: 1\n"
           "Architecture: all\nMaintainer: Nobody <nobody@example.invalid>\nDescription: owns the path\n\n")
file(WRITE "${scratch}/dpkg/info/owner-of-the-path.list" "${scratch}/prefix/bin/${PROGRAM_NAME}\n")
foreach(prefix IN ITEMS prefix alias)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DPKG_ADMINDIR=${scratch}/dpkg"
                          "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${scratch}/${prefix}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  set(written "")
  foreach(file IN ITEMS bin/${PROGRAM_NAME} share/man/man1/times-table.1.gz share/doc/times-table/README.md)
    if(EXISTS "${scratch}/prefix/${file}")
      list(APPEND written ${file})
    endif()
  endforeach()
  string(REGEX REPLACE "[ \n]+" " " flat "${said}")  # CMake folds a long message's lines
  if(status EQUAL 0 OR NOT flat MATCHES "belongs to the Debian package owner-of-the-path" OR written)
    message(FATAL_ERROR "an install into ${scratch}/${prefix} over a file that a package owns ended with ${status} "
                        "and wrote [${written}], where it should stop naming the package; it said:\n${said}")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
message("An install over a package's file stopped before it wrote anything, through the prefix and a link to it")
