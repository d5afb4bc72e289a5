# Installs the build into a scratch prefix and checks the host's layout: both forms of the module
# in lib/<arch> (Windows: bin\<arch>), the simulated camera library beside nothing of the host's,
# no host library.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
if(WINDOWS)
  set(expected "bin/${ARCH}/hAcqKestrolane.dll;bin/${ARCH}/hAcqKestrolanexl.dll"
    "lib/kestrolane-sim/KSCAMSDK_X64.dll")
else()
  set(expected "lib/${ARCH}/hAcqKestrolane.so;lib/${ARCH}/hAcqKestrolanexl.so"
    "lib/kestrolane-sim/KSCAMSDK_X64.so")
endif()
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
