# Installation in the host's layout: the module in the host's architecture folder (lib/<arch> on
# Linux, bin\<arch> on Windows), both forms where both are built; the user documents, the sample
# registry file and the licence texts in doc/hAcqKestrolane. The simulated camera library goes
# to a folder of its own for the registry's SdkPath to name. The host runtime carries the host
# library's name and is never installed.
#
# Four components: `interface` (what users of a camera install), `simulator` (the simulated
# camera library, for trying the module without one), `recorder` (the trace library, which
# records what the module and the camera library say to each other at a site, docs/trace.md)
# and `tools` (ksacq, the command line over the host's operators, beside the host's programs,
# with its manual page and bash completion on Linux, cmake/tools_package.cmake).
# packaging.cmake makes a package of each.

if(WIN32)
  set(KS_HALCON_ARCH_DEFAULT x64-win64)
  set(KS_MODULE_INSTALL_DIR bin)
else()
  set(KS_HALCON_ARCH_DEFAULT x64-linux)
  set(KS_MODULE_INSTALL_DIR lib)
endif()
set(KS_HALCON_ARCH ${KS_HALCON_ARCH_DEFAULT} CACHE STRING "The host's architecture folder name")
set(KS_DOC_INSTALL_DIR doc/hAcqKestrolane)
set(KS_SIM_DOC_INSTALL_DIR doc/hAcqKestrolane-sim)
set(KS_SIM_INSTALL_DIR lib/kestrolane-sim)
set(KS_RECORDER_DOC_INSTALL_DIR doc/hAcqKestrolane-recorder)
set(KS_RECORDER_INSTALL_DIR lib/kestrolane-recorder)

# The install goes into the host's folder: --prefix, CMAKE_INSTALL_PREFIX, or else HALCONROOT at
# install time. CMake's own default (/usr/local, or a Program Files folder) is no host folder, so
# an unset prefix is replaced by a marker that the first install rule refuses.
set(KS_UNSET_INSTALL_PREFIX "${PROJECT_BINARY_DIR}/install-prefix-not-set")
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "${KS_UNSET_INSTALL_PREFIX}"
    CACHE PATH "The host's folder (HALCONROOT) to install into" FORCE)
endif()
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"${KS_UNSET_INSTALL_PREFIX}\")
    if(\"\$ENV{HALCONROOT}\" STREQUAL \"\")
      message(FATAL_ERROR \"No install prefix: the module installs into the host's folder. \"
        \"Set HALCONROOT to it or pass it: cmake --install <build folder> --prefix <HALCONROOT>\")
    endif()
    set(CMAKE_INSTALL_PREFIX \"\$ENV{HALCONROOT}\")
    message(STATUS \"Installing into HALCONROOT: \${CMAKE_INSTALL_PREFIX}\")
  endif()" ALL_COMPONENTS)

# The module, in both forms when the large-image form is built.
foreach(module hAcqKestrolane hAcqKestrolanexl)
  if(TARGET ${module})
    install(TARGETS ${module}
      LIBRARY DESTINATION ${KS_MODULE_INSTALL_DIR}/${KS_HALCON_ARCH} COMPONENT interface
      RUNTIME DESTINATION ${KS_MODULE_INSTALL_DIR}/${KS_HALCON_ARCH} COMPONENT interface)
  endif()
endforeach()

# What a user reads, in one list: a document made at build time joins it with its path in the
# build folder.
set(KS_USER_DOCS
  ${PROJECT_SOURCE_DIR}/docs/install.md
  ${PROJECT_SOURCE_DIR}/docs/parameters.md
  ${PROJECT_SOURCE_DIR}/docs/registry.md
  ${PROJECT_SOURCE_DIR}/docs/windows.md
  # The parameter reference as a page, made at build time by tools/params_reference.
  ${PROJECT_BINARY_DIR}/doc/parameters.html)
set(KS_LICENSE_FILES
  ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/packaging/THIRD_PARTY_NOTICES.txt)

# The sample registry file, naming the camera library's folder as the maker's installation would
# on each system: Windows' regedit wants CR LF, and its strings escape the backslashes.
if(WIN32)
  set(KS_SAMPLE_SDK_PATH "C:\\\\Program Files\\\\Kestrolane\\\\SDK")
  set(KS_SAMPLE_NEWLINES CRLF)
else()
  set(KS_SAMPLE_SDK_PATH "/opt/kestrolane/sdk")
  set(KS_SAMPLE_NEWLINES UNIX)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/kestrolane.reg.in
  ${PROJECT_BINARY_DIR}/packaging/kestrolane.reg @ONLY NEWLINE_STYLE ${KS_SAMPLE_NEWLINES})

install(FILES ${KS_USER_DOCS} ${KS_LICENSE_FILES} ${PROJECT_BINARY_DIR}/packaging/kestrolane.reg
  DESTINATION ${KS_DOC_INSTALL_DIR} COMPONENT interface)

install(TARGETS KSCAMSDK_X64
  LIBRARY DESTINATION ${KS_SIM_INSTALL_DIR} COMPONENT simulator
  RUNTIME DESTINATION ${KS_SIM_INSTALL_DIR} COMPONENT simulator)
install(FILES ${PROJECT_SOURCE_DIR}/docs/sim-camera.md ${KS_LICENSE_FILES}
  DESTINATION ${KS_SIM_DOC_INSTALL_DIR} COMPONENT simulator)

# The trace library has the camera library's name too, so it gets a folder of its own for
# SdkPath to name while it forwards to the real library elsewhere.
install(TARGETS ks_trace_camlib
  LIBRARY DESTINATION ${KS_RECORDER_INSTALL_DIR} COMPONENT recorder
  RUNTIME DESTINATION ${KS_RECORDER_INSTALL_DIR} COMPONENT recorder)
install(FILES ${PROJECT_SOURCE_DIR}/docs/trace.md ${KS_LICENSE_FILES}
  DESTINATION ${KS_RECORDER_DOC_INSTALL_DIR} COMPONENT recorder)

# ksacq and what its users read.
include(${CMAKE_CURRENT_LIST_DIR}/tools_package.cmake)
