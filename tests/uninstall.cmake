# Installs and uninstalls the build in a scratch folder, with a list of its own, as a user
# and a package would take turns in one system, and fails unless each uninstall removes
# exactly what the installs since the last one wrote:
#   1. an install into SCRATCH/usr, then an uninstall: nothing of it is left;
#   2. a package's file takes SCRATCH/usr/bin/PROGRAM_NAME; a staged install (DESTDIR) for
#      SCRATCH/usr, and an install into SCRATCH/usr/local, then an uninstall: the package's
#      file and the stage stay, and nothing is left in SCRATCH/usr/local;
#   3. an install into SCRATCH/opt under umask 077, whose program is then changed: the list
#      is readable by all, and the uninstall leaves the changed program alone.
#   cmake -DBUILD_DIR=build -DCONFIG=Release -DSCRATCH=folder -DPLATFORM=linux -DPROGRAM_NAME=times-table
#         -P uninstall.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(list "${SCRATCH}/install_list.txt")
if(PLATFORM STREQUAL "windows")
  set(program ${PROGRAM_NAME})
  set(own_folder "")
else()
  set(program bin/${PROGRAM_NAME})
  set(own_folder share/doc/times-table)
endif()

function(run what)  # ARGN: the command
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${said}")
  endif()
  set(said "${said}" PARENT_SCOPE)
endfunction()
function(install_into prefix)  # ARGN: what runs before cmake, such as env DESTDIR=...
  run("the install into ${prefix}" ${ARGN} "${CMAKE_COMMAND}" -DCMAKE_INSTALL_PREFIX=${prefix}
      -DCMAKE_INSTALL_CONFIG_NAME=${CONFIG} -DTIMES_TABLE_INSTALL_LIST=${list} -P "${BUILD_DIR}/cmake_install.cmake")
endfunction()
function(uninstall)
  run("the uninstall" "${CMAKE_COMMAND}" -DLIST=${list} -P "${BUILD_DIR}/uninstall.cmake")
  set(said "${said}" PARENT_SCOPE)
endfunction()
function(expect_no_files folder why)
  file(GLOB_RECURSE left LIST_DIRECTORIES false "${folder}/*")
  list(REMOVE_ITEM left ${ARGN})
  if(left)
    list(JOIN left "\n  " left)
    message(FATAL_ERROR "${why}, but it left:\n  ${left}")
  endif()
endfunction()

# 1.
install_into("${SCRATCH}/usr")
uninstall()
expect_no_files("${SCRATCH}" "the uninstall of an install into ${SCRATCH}/usr should remove its files" "${list}")
if(own_folder AND IS_DIRECTORY "${SCRATCH}/usr/${own_folder}")
  message(FATAL_ERROR "the uninstall left the empty folder ${SCRATCH}/usr/${own_folder}")
endif()

# 2.
set(package_file "${SCRATCH}/usr/${program}")
file(WRITE "${package_file}" "a package's program\n")
install_into("${SCRATCH}/usr" "${CMAKE_COMMAND}" -E env "DESTDIR=${SCRATCH}/stage")
install_into("${SCRATCH}/usr/local")
uninstall()
set(package_bytes "")
if(EXISTS "${package_file}")
  file(READ "${package_file}" package_bytes)
endif()
if(NOT package_bytes STREQUAL "a package's program\n")
  message(FATAL_ERROR "the uninstall removed ${package_file}, which a package had taken since an earlier "
                      "install's uninstall:\n${said}")
endif()
if(NOT EXISTS "${SCRATCH}/stage/${SCRATCH}/usr/${program}")
  message(FATAL_ERROR "the uninstall removed the staged install's ${SCRATCH}/stage/${SCRATCH}/usr/${program}")
endif()
expect_no_files("${SCRATCH}/usr/local" "the uninstall should remove the install into ${SCRATCH}/usr/local")

# 3.
run("the install under umask 077" sh -c "umask 077 && exec \"$0\" \"$@\"" "${CMAKE_COMMAND}"
    -DCMAKE_INSTALL_PREFIX=${SCRATCH}/opt -DCMAKE_INSTALL_CONFIG_NAME=${CONFIG} -DTIMES_TABLE_INSTALL_LIST=${list}
    -P "${BUILD_DIR}/cmake_install.cmake")
run("reading the list's mode" stat -c %a "${list}")
string(STRIP "${said}" said)
if(NOT said STREQUAL "644")
  message(FATAL_ERROR "an install under umask 077 left its list with the mode ${said}, not 644: another user "
                      "could not read it")
endif()
set(changed "${SCRATCH}/opt/${program}")
file(WRITE "${changed}" "changed since\n")
uninstall()
if(NOT EXISTS "${changed}" OR NOT said MATCHES "Left ${changed}: it has changed")
  message(FATAL_ERROR "the uninstall should leave ${changed}, changed since its install, and say so; it said:\n"
                      "${said}")
endif()
expect_no_files("${SCRATCH}/opt" "the uninstall should remove the rest of the install into ${SCRATCH}/opt" "${changed}")
message("Each uninstall removed what the installs since the last one wrote, and nothing else")
