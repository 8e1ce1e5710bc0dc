# Read by cpack once for each generator it runs.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALLED_DIRECTORIES "${CPACK_TIMES_TABLE_DEB_FILES};.")
endif()
