# What the Windows cross build takes from Debian's own packages.
#
# GoogleTest is built from Debian's sources for the target. The two header-only libraries come
# from their Linux packages: only their own header folders are put on the include path (the
# whole of /usr/include would shadow the target's C library), behind the package names the
# native build finds. libpng is built from Debian's source package by ./scripts/test (see
# ks_windows_deps in scripts/common.sh) into the prefix that the toolchain file searches; zlib is
# Debian's mingw-w64 package.

set(KS_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "Debian's GoogleTest sources")

function(ks_header_package name target header_dir)
  set(staging ${CMAKE_BINARY_DIR}/cross-include/${name})
  get_filename_component(folder ${header_dir} NAME)
  if(NOT EXISTS ${header_dir})
    message(FATAL_ERROR "${header_dir} is missing: install the package that provides ${name} "
                        "(./scripts/test installs it)")
  endif()
  file(MAKE_DIRECTORY ${staging})
  file(CREATE_LINK ${header_dir} ${staging}/${folder} SYMBOLIC)
  set(config_dir ${CMAKE_BINARY_DIR}/cross-packages/${name})
  file(WRITE ${config_dir}/${name}Config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${staging})\n"
    "endif()\n")
  set(${name}_DIR ${config_dir} CACHE PATH "" FORCE)
endfunction()

ks_header_package(nlohmann_json nlohmann_json::nlohmann_json /usr/include/nlohmann)
ks_header_package(CLI11 CLI11::CLI11 /usr/include/CLI)

# Static zlib, so that no program needs zlib1.dll beside it.
set(ZLIB_USE_STATIC_LIBS ON)

# GoogleTest for the target.
macro(ks_cross_googletest)
  if(NOT TARGET GTest::gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    # Its own build names the targets GTest::gtest and GTest::gtest_main, as the native
    # package does.
    add_subdirectory(${KS_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
endmacro()
