# The packages users receive, one per install component, each laid out as the host's folder
# tree so that it unpacks straight into HALCONROOT:
#   hAcqKestrolane-<version>-win64.zip, hAcqKestrolane-sim-<version>-win64.zip (Windows build)
#   hAcqKestrolane-<version>-linux-x86_64.tar.gz and .deb, and the same with -sim (Linux build)
#   and the same again with -recorder: the trace library, for recording at a site
#   and with -tools: ksacq, its manual page and bash completion, and the documents it needs
# The -sim packages carry the simulated camera library only: the host runtime stand-in has the
# host library's name, so it never leaves the build tree.
# ./scripts/package makes them all; scripts/test_packages tests them as installed.

if(PROJECT_VERSION)
  set(KS_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(KS_PACKAGE_VERSION 0.0.0)
endif()
if(WIN32)
  set(KS_PACKAGE_SYSTEM win64)
  set(CPACK_GENERATOR ZIP)
else()
  set(KS_PACKAGE_SYSTEM linux-x86_64)
  set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_PACKAGE_NAME hAcqKestrolane)
set(CPACK_PACKAGE_VERSION ${KS_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The hAcqKestrolane developers")
set(CPACK_PACKAGE_CONTACT "The hAcqKestrolane developers <hacqkestrolane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Acquisition interface of the HALCON host for Kestrolane industrial cameras")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

# One package per component, with no folder of its own around the host's tree.
set(CPACK_COMPONENTS_ALL interface simulator recorder tools)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_INTERFACE_FILE_NAME hAcqKestrolane-${KS_PACKAGE_VERSION}-${KS_PACKAGE_SYSTEM})
set(CPACK_ARCHIVE_SIMULATOR_FILE_NAME
  hAcqKestrolane-sim-${KS_PACKAGE_VERSION}-${KS_PACKAGE_SYSTEM})
set(CPACK_ARCHIVE_RECORDER_FILE_NAME
  hAcqKestrolane-recorder-${KS_PACKAGE_VERSION}-${KS_PACKAGE_SYSTEM})
set(CPACK_ARCHIVE_TOOLS_FILE_NAME hAcqKestrolane-tools-${KS_PACKAGE_VERSION}-${KS_PACKAGE_SYSTEM})
set(CPACK_COMPONENT_INTERFACE_DESCRIPTION
  "Acquisition interface of the HALCON host for Kestrolane industrial cameras.
The interface module for the host's standard and XL forms, in the host's
lib/x64-linux folder, with its user guide and a sample registry file.
The host and the camera library are installed separately.")
set(CPACK_COMPONENT_SIMULATOR_DESCRIPTION
  "Simulated Kestrolane camera library, for trying the interface without a camera.
It stands where the camera library stands (name its folder in the registry's
SdkPath) and offers configurable simulated cameras.")
set(CPACK_COMPONENT_RECORDER_DESCRIPTION
  "Trace library of the Kestrolane acquisition interface, for fault reports.
It stands where the camera library stands, forwards every call the interface
makes to the real camera library and records the calls into a trace file,
which can be replayed without the camera.")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
  "ksacq, the command line of the Kestrolane acquisition interface, for the field.
It lists, opens, grabs from and checks the cameras through the host's operators,
in the host's program folder, with its manual page, bash completion and guides.")

# Each .deb's own synopsis (the first line, which dpkg -l shows) over its component's text.
string(CONCAT CPACK_DEBIAN_INTERFACE_DESCRIPTION
  "Kestrolane camera acquisition interface for the HALCON host\n"
  "${CPACK_COMPONENT_INTERFACE_DESCRIPTION}")
string(CONCAT CPACK_DEBIAN_SIMULATOR_DESCRIPTION
  "Simulated Kestrolane camera library for trying the interface\n"
  "${CPACK_COMPONENT_SIMULATOR_DESCRIPTION}")
string(CONCAT CPACK_DEBIAN_RECORDER_DESCRIPTION
  "Kestrolane trace library recording camera calls for fault reports\n"
  "${CPACK_COMPONENT_RECORDER_DESCRIPTION}")
string(CONCAT CPACK_DEBIAN_TOOLS_DESCRIPTION
  "Kestrolane acquisition command line ksacq for the field\n"
  "${CPACK_COMPONENT_TOOLS_DESCRIPTION}")

# The Debian packages install into the host's folder. Their files declare what they need of the
# system's C and C++ runtimes; the host library stays undeclared, as the host comes with no
# Debian package: users install it themselves.
set(KS_DEB_PREFIX /opt/halcon CACHE PATH "The host's folder (HALCONROOT) the .deb installs into")
set(CPACK_DEBIAN_INTERFACE_PACKAGE_NAME hacqkestrolane)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME hacqkestrolane-sim)
set(CPACK_DEBIAN_RECORDER_PACKAGE_NAME hacqkestrolane-recorder)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME hacqkestrolane-tools)
# ksacq drives the interface: the tools come with the interface package of their version.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "hacqkestrolane (= ${KS_PACKAGE_VERSION})")
if(KS_C_LIBRARY_FLOOR)
  # The build machine's symbols file rates sysconf, which ksacq's C++ runtime calls, at its own
  # C library's version (2.34), though the symbol is the first version's: built for the floor,
  # ksacq needs what its symbol versions say, which ./scripts/test_packages checks.
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS OFF)
  string(APPEND CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
    ", libc6 (>= ${KS_GLIBC_FLOOR}), zlib1g (>= 1:1.2.0)")
endif()
set(CPACK_DEBIAN_INTERFACE_FILE_NAME
  hAcqKestrolane-${KS_PACKAGE_VERSION}-${KS_PACKAGE_SYSTEM}.deb)
set(CPACK_DEBIAN_SIMULATOR_FILE_NAME
  hAcqKestrolane-sim-${KS_PACKAGE_VERSION}-${KS_PACKAGE_SYSTEM}.deb)
set(CPACK_DEBIAN_RECORDER_FILE_NAME
  hAcqKestrolane-recorder-${KS_PACKAGE_VERSION}-${KS_PACKAGE_SYSTEM}.deb)
set(CPACK_DEBIAN_TOOLS_FILE_NAME
  hAcqKestrolane-tools-${KS_PACKAGE_VERSION}-${KS_PACKAGE_SYSTEM}.deb)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The prefix applies to the .deb only: the archives hold the host's tree from its top.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/cpack_options.cmake)

# What the packages' checks (tests/install) expect of this build: the system, the architecture
# folder, whether the XL form is built, the user documents' names and the .deb's prefix.
set(KS_LAYOUT_DOC_NAMES)
foreach(doc IN LISTS KS_USER_DOCS)
  get_filename_component(name ${doc} NAME)
  list(APPEND KS_LAYOUT_DOC_NAMES ${name})
endforeach()
if(TARGET hAcqKestrolanexl)
  set(KS_LAYOUT_XL ON)
else()
  set(KS_LAYOUT_XL OFF)
endif()
if(WIN32)
  set(KS_LAYOUT_WINDOWS ON)
else()
  set(KS_LAYOUT_WINDOWS OFF)
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/layout.cmake CONTENT [[
set(KS_LAYOUT_WINDOWS @KS_LAYOUT_WINDOWS@)
set(KS_LAYOUT_ARCH "@KS_HALCON_ARCH@")
set(KS_LAYOUT_XL @KS_LAYOUT_XL@)
set(KS_LAYOUT_DOC_NAMES "@KS_LAYOUT_DOC_NAMES@")
set(KS_LAYOUT_DEB_PREFIX "@KS_DEB_PREFIX@")
set(KS_LAYOUT_GLIBC_FLOOR "@KS_GLIBC_FLOOR@")
]] @ONLY)

include(CPack)
