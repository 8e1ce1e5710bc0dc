# Run by CPack once the files to package are staged and before they are archived.
# The staged files and folders carry the permissions of whoever built them, umask
# included (under umask 077 no one else could read the installed documents): give the
# programs 0755, every other file 0644 and every folder 0755 instead.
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
