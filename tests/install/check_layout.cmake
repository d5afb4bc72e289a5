# Installs the build into a scratch prefix and checks the host's layout (see host_layout.cmake),
# then that an install with no prefix goes to HALCONROOT, and without that is refused with a
# message instead of going to CMake's default prefix.
cmake_minimum_required(VERSION 3.25)
include("${BUILD_DIR}/packaging/layout.cmake")
include(${CMAKE_CURRENT_LIST_DIR}/host_layout.cmake)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}/given"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install --prefix failed: ${status}")
endif()
ks_check_tree("${PREFIX}/given" "interface;simulator;recorder;tools")

# The rest needs a build configured without a prefix, as the presets are.
if(NOT INSTALL_PREFIX STREQUAL UNSET_PREFIX)
  message(STATUS "${BUILD_DIR} was configured with a prefix: the install without one is not tried")
  file(REMOVE_RECURSE "${PREFIX}")
  return()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HALCONROOT=${PREFIX}/root"
  "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component interface
  RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output MATCHES "Installing into HALCONROOT")
  message(FATAL_ERROR "cmake --install with HALCONROOT: ${status}\n${output}")
endif()
ks_check_tree("${PREFIX}/root" "interface")

execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=HALCONROOT
  "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(status EQUAL 0 OR NOT errors MATCHES "No install prefix: the module installs into the host")
  message(FATAL_ERROR "cmake --install without a prefix was not refused: ${status}\n${errors}")
endif()
if(output MATCHES "Installing:")
  message(FATAL_ERROR "the refused install wrote files:\n${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
