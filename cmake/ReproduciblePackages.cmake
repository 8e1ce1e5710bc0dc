# Run by cpack once it has made a package, before it copies it out: makes the bytes that
# CPack leaves to the build machine the same for every build. CPack takes every
# timestamp inside the archives from SOURCE_DATE_EPOCH, but it lists the entries of the
# .tar.gz and the .zip in the file system's order and records the builder as their
# owner, and writes the .zip's times in local time. Without SOURCE_DATE_EPOCH the packages
# carry the build's time anyway, and this leaves them as CPack made them.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    # Archived again from the staged files with GNU tar: names sorted, root as owner,
    # every time from SOURCE_DATE_EPOCH; gzip -n leaves out the name and time.
    get_filename_component(staging "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
    get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
    execute_process(
      COMMAND tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
              --mtime=@${epoch} --directory=${staging} ${top}
      COMMAND gzip -9n
      OUTPUT_FILE ${package}
      COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.zip$")
    # Debian's strip-nondeterminism sorts the .zip's entries, clears their owners and sets
    # their times (in UTC) and modes (PackageContents.cmake has made sure it is installed).
    find_program(STRIP_NONDETERMINISM_PROGRAM strip-nondeterminism)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${STRIP_NONDETERMINISM_PROGRAM}
              --type zip --normalizers +zip --timestamp ${epoch} ${package}
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
