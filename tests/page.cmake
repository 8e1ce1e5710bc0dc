# Opens the web page from disk in Chromium, headless, with a profile of its own and no
# network (in a network namespace of its own), and fails unless the page shows exactly the
# table, nothing on standard error, and the exit status 0.
#   cmake -DCHROMIUM=chromium -DPAGE=times-table.html -DEXPECTED_OUTPUT=table.txt -DWORK=folder -P page.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(uid STREQUAL "0")
  # Root makes the namespace itself; Chromium will not run as root with its sandbox on.
  set(without_network unshare --net --)
  set(sandbox --no-sandbox)
else()
  # Anyone else makes it in a user namespace of their own, as Chromium's sandbox does.
  set(without_network unshare --user --map-current-user --net --)
  set(sandbox "")
endif()
set(profile "${WORK}/page-profile")
file(REMOVE_RECURSE "${profile}")
# The page's file: address, with the characters that a path may hold and a URL may not escaped.
set(url "${PAGE}")
foreach(character IN ITEMS "%;25" " ;20" "#;23" "?;3F")
  list(GET character 0 plain)
  list(GET character 1 code)
  string(REPLACE "${plain}" "%${code}" url "${url}")
endforeach()
# The options keep Chromium from its own network traffic (updates, sync), which would only
# be refused here.
execute_process(COMMAND ${without_network} "${CHROMIUM}" --headless --disable-gpu --no-first-run
                        --disable-background-networking --disable-component-update --disable-sync
                        "--user-data-dir=${profile}" ${sandbox} --dump-dom "file://${url}"
                INPUT_FILE /dev/null OUTPUT_VARIABLE page ERROR_VARIABLE log RESULT_VARIABLE status TIMEOUT 120)
file(REMOVE_RECURSE "${profile}")
if(NOT status EQUAL 0 OR NOT page MATCHES "<pre id=\"standard-output\">([^<]*)</pre>")
  message(FATAL_ERROR "Chromium did not show the page (file://${url}): it exited with ${status}, wrote\n"
                      "${page}\nand said:\n${log}")
endif()
# The page's text, as the DOM serialises it: <, > and & escaped.
function(unescaped html result)
  foreach(entity IN ITEMS "&lt;;<" "&gt;;>" "&nbsp;; " "&amp;;&")
    list(GET entity 0 escaped)
    list(GET entity 1 plain)
    string(REPLACE "${escaped}" "${plain}" html "${html}")
  endforeach()
  set(${result} "${html}" PARENT_SCOPE)
endfunction()
unescaped("${CMAKE_MATCH_1}" output)
file(WRITE "${WORK}/page-output.txt" "${output}")
string(REGEX MATCH "<p id=\"status\"([^>]*)>([^<]*)</p>" status_element "${page}")
set(ending "${CMAKE_MATCH_2}")
if(CMAKE_MATCH_1 MATCHES "data-exit-status=\"([0-9]+)\"")
  set(exit_status ${CMAKE_MATCH_1})
else()
  set(exit_status "no status (the page shows none)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/wrote_the_table.cmake)
wrote_the_table("the page in Chromium" "${exit_status}" "${WORK}/page-output.txt" "${EXPECTED_OUTPUT}"
                ", as the page says: [${ending}]")
if(page MATCHES "<pre id=\"standard-error\">([^<]+)</pre>")
  unescaped("${CMAKE_MATCH_1}" errors)
  message(FATAL_ERROR "the page in Chromium shows what the program wrote to standard error: [${errors}]")
endif()
