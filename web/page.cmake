# Makes the web page that runs the WebAssembly module in a browser: the page's template
# (web/times-table.html.in) with the module inside it, stripped as in the packages and
# encoded in base64. The same module makes the same page, from any build folder.
#   cmake -DMODULE=times-table.wasm -DSTRIP=llvm-strip -DTEMPLATE=times-table.html.in
#         -DPAGE=times-table.html -DPROJECT_VERSION=1.0.0 -P page.cmake
cmake_minimum_required(VERSION 3.18)
set(stripped "${PAGE}.wasm")
if(STRIP)
  execute_process(COMMAND "${STRIP}" -o "${stripped}" "${MODULE}" COMMAND_ERROR_IS_FATAL ANY)
else()
  configure_file("${MODULE}" "${stripped}" COPYONLY)
endif()
execute_process(COMMAND base64 --wrap=0 "${stripped}" OUTPUT_VARIABLE MODULE_BASE64 COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${stripped}")
configure_file("${TEMPLATE}" "${PAGE}" @ONLY)
