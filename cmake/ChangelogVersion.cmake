# The version and the day it was released, from the first entry of debian/changelog: the
# one place that names them, for the program, its man page and every package.
#   times-table (1.0.0) unstable; urgency=medium
#    -- Name <address>  Sun, 20 Dec 2026 00:00:00 +0000
# sets TIMES_TABLE_VERSION (1.0.0) and TIMES_TABLE_RELEASE_DATE (2026-12-20).
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../debian/changelog" changelog_lines)
set(TIMES_TABLE_VERSION "")
set(TIMES_TABLE_RELEASE_DATE "")
foreach(line IN LISTS changelog_lines)
  if(TIMES_TABLE_VERSION STREQUAL "" AND line MATCHES "^times-table \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
    set(TIMES_TABLE_VERSION ${CMAKE_MATCH_1})
  elseif(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    set(day ${CMAKE_MATCH_1})
    foreach(number IN ITEMS month day)
      string(LENGTH "${${number}}" digits)
      if(digits EQUAL 1)
        set(${number} 0${${number}})
      endif()
    endforeach()
    set(TIMES_TABLE_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
    break()  # the first entry's
  endif()
endforeach()
if(TIMES_TABLE_VERSION STREQUAL "" OR TIMES_TABLE_RELEASE_DATE STREQUAL "" OR month EQUAL 0)
  message(FATAL_ERROR "debian/changelog's first entry names no version (times-table (X.Y.Z) ...) or no date "
                      "( -- Name <address>  Sun, 20 Dec 2026 00:00:00 +0000)")
endif()
