# Run by `cmake --install` before it writes anything (times_table_installed_files: the files
# it installs, relative to the prefix). An install over a Debian package's files, the .deb's
# in /usr say, would overwrite them behind dpkg's back: it stops first, naming the package.
# A staged install (DESTDIR), as a package build makes, and a system without dpkg are not
# checked.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
find_program(times_table_dpkg_query dpkg-query)
if(NOT times_table_dpkg_query)
  return()
endif()
foreach(file IN LISTS times_table_installed_files)
  get_filename_component(folder "${CMAKE_INSTALL_PREFIX}/${file}" DIRECTORY)
  get_filename_component(name "${file}" NAME)
  # /bin is /usr/bin on a merged /usr, and dpkg knows each file by one of its paths.
  get_filename_component(folder "${folder}" REALPATH)
  # dpkg-query -S takes a pattern: the path's own * ? [ ] \ are escaped.
  string(REGEX REPLACE "([][*?\\])" "\\\\\\1" pattern "${folder}/${name}")
  execute_process(COMMAND "${times_table_dpkg_query}" -S "${pattern}" OUTPUT_VARIABLE owner
                  RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0)
    string(REGEX REPLACE ":[^\n]*\n.*" "" owner "${owner}")
    message(FATAL_ERROR "${folder}/${name} belongs to the Debian package ${owner}, which this install would "
                        "overwrite: remove the package first (sudo apt-get remove ${owner}), or install into "
                        "another prefix (--prefix); nothing was installed")
  endif()
endforeach()
