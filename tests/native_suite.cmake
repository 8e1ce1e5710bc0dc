# Configures (the first time) and builds the black-box suite for this machine, in a native
# build of the project of its own, for a cross build to run against its program. A lock on
# the build folder lets cross builds that run side by side share one.
#   cmake -DSOURCE_DIR=. -DBUILD_DIR=build-native-suite "-DGENERATOR=Unix Makefiles"
#         -DWARNINGS_AS_ERRORS=ON -P native_suite.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY "${BUILD_DIR}")
file(LOCK "${BUILD_DIR}" DIRECTORY GUARD PROCESS TIMEOUT 1800)
if(NOT EXISTS "${BUILD_DIR}/CMakeCache.txt")
  # Nothing of the cross build's set-up may reach it.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CXXFLAGS --unset=LDFLAGS --unset=CMAKE_TOOLCHAIN_FILE
            ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
            -DTIMES_TABLE_DEVELOPER_MODE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=${WARNINGS_AS_ERRORS}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
# The make that runs this does not hand its job server down to custom commands: the
# nested build leaves it alone and runs in parallel on its own (as many jobs as
# CMAKE_BUILD_PARALLEL_LEVEL says, or as make runs at once).
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                        ${CMAKE_COMMAND} --build ${BUILD_DIR} --target times-table-tests --parallel
                COMMAND_ERROR_IS_FATAL ANY)
