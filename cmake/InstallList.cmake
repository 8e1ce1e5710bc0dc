# Keeps the list of what the installs from a build folder wrote, which build/uninstall.cmake
# reads: run by cmake --install, first with times_table_install_step "before" (nothing is
# installed yet), then "after". One line a file, "SHA256 PATH", and one a folder that holds
# nothing but the project's, "folder PATH". A full install adds its files; a staged one
# (DESTDIR) and cpack's (a component) add nothing. TIMES_TABLE_INSTALL_LIST names another
# list (cmake -DTIMES_TABLE_INSTALL_LIST=... -P build/cmake_install.cmake, as the tests do).
if(NOT DEFINED TIMES_TABLE_INSTALL_LIST)
  set(TIMES_TABLE_INSTALL_LIST "${times_table_install_list_default}")
endif()
if(CMAKE_INSTALL_COMPONENT)
  return()
endif()
if(times_table_install_step STREQUAL "after")
  # CMake writes install_manifest.txt, its list of this install, after this; another user's
  # (root's, after a sudo install) would stop it, and the build folder's owner may replace it.
  file(REMOVE "${times_table_build_dir}/install_manifest.txt")
endif()
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

# The earlier installs' entries; a list that cannot be read stops the install before it
# writes anything, rather than being forgotten.
set(earlier "")
if(EXISTS "${TIMES_TABLE_INSTALL_LIST}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${TIMES_TABLE_INSTALL_LIST}" OUTPUT_VARIABLE earlier
                  ERROR_VARIABLE unreadable RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Cannot read ${TIMES_TABLE_INSTALL_LIST}, the list of what earlier installs from this build "
                        "folder wrote: ${unreadable}Install as the user who made it, or uninstall those first.")
  endif()
endif()
if(times_table_install_step STREQUAL "before")
  return()
endif()

# Each path once, the latest install's hash winning.
string(REGEX MATCHALL "[^\n]+" entries "${earlier}")
set(paths "")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^([0-9a-f]+|folder) (.+)$")
    list(APPEND paths "${CMAKE_MATCH_2}")
    set("kind_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
  endif()
endforeach()
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  get_filename_component(file "${file}" ABSOLUTE)  # the flat layout's "prefix/./name" as "prefix/name"
  file(SHA256 "${file}" hash)
  list(APPEND paths "${file}")
  set("kind_${file}" "${hash}")
endforeach()
foreach(folder IN LISTS times_table_own_folders)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  list(APPEND paths "${folder}")
  set("kind_${folder}" folder)
endforeach()
list(REMOVE_DUPLICATES paths)
set(lines "")
foreach(path IN LISTS paths)
  string(APPEND lines "${kind_${path}} ${path}\n")
endforeach()

# Written beside the list, readable by all whatever the umask, then put in its place at once.
string(RANDOM LENGTH 8 suffix)
set(new_list "${TIMES_TABLE_INSTALL_LIST}.${suffix}")
file(WRITE "${new_list}" "${lines}")
if(CMAKE_HOST_UNIX)
  execute_process(COMMAND chmod 0644 "${new_list}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Could not make ${new_list} readable by all (chmod exited with ${status})")
  endif()
endif()
file(RENAME "${new_list}" "${TIMES_TABLE_INSTALL_LIST}")
