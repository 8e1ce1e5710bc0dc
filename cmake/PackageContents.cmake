# Run by cpack for each package, once its files are staged and before they are archived.

# The step after archiving (ReproduciblePackages.cmake) needs strip-nondeterminism for the
# .zip: stop before making a package that would not be reproducible.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_GENERATOR STREQUAL "ZIP")
  find_program(STRIP_NONDETERMINISM_PROGRAM strip-nondeterminism)
  if(NOT STRIP_NONDETERMINISM_PROGRAM)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is set, but strip-nondeterminism is not installed "
                        "(Debian package strip-nondeterminism): the package would not be reproducible")
  endif()
endif()

# The compilers' and libraries' version notes, which the program does not need (CPack has
# stripped the symbols already).
if(CPACK_TIMES_TABLE_OBJCOPY)
  file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*" "${CPACK_TEMPORARY_DIRECTORY}/bin/*")
  foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_TIMES_TABLE_OBJCOPY} --remove-section=.comment ${program}
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()

# The staged files and folders carry the permissions of whoever built them, umask included
# (under umask 077 no one else could read the installed documents): give the programs
# 0755, every other file 0644 and every folder 0755 instead.
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
file(CHMOD "${staged}" DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${staged}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" OR entry MATCHES "/bin/[^/]+$|\\.exe$")
    file(CHMOD "${entry}" PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
