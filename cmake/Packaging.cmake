# CPack: a .deb and a .tar.gz on Linux, a .zip for Windows.
# With SOURCE_DATE_EPOCH set, the archives are the same from any build folder.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The times-table developers")
# Whoever builds the .deb maintains it. The default names no one: the .invalid domain is
# reserved for addresses that cannot exist, and lintian accepts it.
set(TIMES_TABLE_PACKAGE_MAINTAINER "Unnamed Packager <packager@times-table.invalid>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")
set(CPACK_PACKAGE_CONTACT ${TIMES_TABLE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write the multiplication table of 1 to 9")
set(CPACK_PACKAGE_DESCRIPTION
    "times-table writes the multiplication table of the numbers 1 to 9 to
standard output: nine lines, each holding the nine products of its
multiplier, every product followed by a tab. Each line is flushed as it
ends. The exit status is 1 when standard output cannot be written
or closed.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
# The same permissions in every package, whatever the builder's umask.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackagePermissions.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # A static program needs nothing; a dynamic one gets its libraries from dpkg-shlibdeps.
  if(NOT TIMES_TABLE_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()

  # Files only the .deb carries, laid out from its root (its prefix is /usr): Debian's
  # copyright file and changelog, and for the static program the note that tells
  # lintian the static link is deliberate.
  set(deb_files ${PROJECT_BINARY_DIR}/deb-files)
  set(deb_doc ${deb_files}/usr/share/doc/${PROJECT_NAME})
  file(REMOVE_RECURSE ${deb_files})
  configure_file(packaging/debian/copyright ${deb_doc}/copyright COPYONLY)
  configure_file(packaging/debian/changelog.in ${deb_doc}/changelog @ONLY)
  execute_process(COMMAND gzip -9nf changelog WORKING_DIRECTORY ${deb_doc} COMMAND_ERROR_IS_FATAL ANY)
  if(TIMES_TABLE_STATIC)
    configure_file(packaging/debian/lintian-overrides
                   ${deb_files}/usr/share/lintian/overrides/${PROJECT_NAME} COPYONLY)
  endif()
  set(CPACK_TIMES_TABLE_DEB_FILES ${deb_files})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake)
endif()

include(CPack)
