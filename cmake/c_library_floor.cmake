# The oldest Linux the shipped files load on. With KS_C_LIBRARY_FLOOR (the release-compat preset,
# which ./scripts/package uses), every file a Linux package holds, and every library of ours it
# is made of, is compiled and linked against Debian 11's C library (glibc 2.31, unpacked into
# out/debian11/root by scripts/common.sh's ks_debian11_root) instead of the machine's, and
# carries the compiler's C++ runtime and libgcc statically, hidden. What that runtime calls of a
# newer C library is defined in packaging/c_library_floor/c_library_floor.c, and the maths
# functions that the newer library versioned anew are taken in their first version
# (symbol_versions.h). The result needs no symbol version newer than GLIBC_2.17 and no GLIBCXX_
# or CXXABI_ version at all; ./scripts/test_packages checks both and runs the installed files
# under Debian 11's loader.
#
# Why a root and pinning both: the root's headers keep our own code from calling what the old
# library lacks, and its libraries place each symbol where the old library has it (dlopen in
# libdl, pthread_create in libpthread), which pinning against the machine's merged C library
# cannot; the pinning and the definitions take the rest from 2.31 down to 2.17.

option(KS_C_LIBRARY_FLOOR
  "Build the shipped Linux files for Debian 11's C library, with the C++ runtime linked in" OFF)
set(KS_C_LIBRARY_FLOOR_ROOT "${PROJECT_SOURCE_DIR}/out/debian11/root" CACHE PATH
  "The unpacked Debian 11 C library the shipped Linux files are built against")
# The newest C library symbol version a shipped Linux file may need: that of the oldest C
# library the host's own Linux builds need (RHEL/CentOS 7). The .debs depend on it, and
# ./scripts/test_packages holds every file to it.
set(KS_GLIBC_FLOOR 2.17)

# The shipped files (ksacq too), the libraries of ours they are made of, and what runs them
# under the old loader in ./scripts/test_packages: the driver, and the stand-in host and its C
# interface of both editions, which that script copies into its scratch host tree for ksacq to
# load (ksacq links none of them).
set(KS_C_LIBRARY_FLOOR_TARGETS ks_platform ks_module_core hAcqKestrolane hAcqKestrolanexl
  KSCAMSDK_X64 ks_trace ks_trace_camlib ksacq_core ksacq ks_host_objects ks_host ks_host_xl
  ks_c_interface_objects ks_c_interface ks_c_interface_xl ks_floor_driver
  ks_floor_thread_library)

# Builds one target for the floor: ks_c_library_floor(TARGET).
function(ks_c_library_floor target)
  set(root "${KS_C_LIBRARY_FLOOR_ROOT}")
  target_compile_options(${target} PRIVATE --sysroot=${root}
    -include ${PROJECT_SOURCE_DIR}/packaging/c_library_floor/symbol_versions.h)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  target_sources(${target} PRIVATE
    ${PROJECT_SOURCE_DIR}/packaging/c_library_floor/c_library_floor.c)
  # The root's start files and libraries before the compiler's, which name the machine's.
  target_link_options(${target} PRIVATE --sysroot=${root} -B${root}/usr/lib/x86_64-linux-gnu/
    -L${root}/usr/lib/x86_64-linux-gnu -L${root}/lib/x86_64-linux-gnu
    -static-libstdc++ -static-libgcc -pthread)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  if(NOT type STREQUAL "EXECUTABLE")
    # Nothing of the runtime linked in leaves the file, and nothing stays unresolved for the
    # loader to miss.
    target_link_options(${target} PRIVATE
      -Wl,--exclude-libs,libstdc++.a:libgcc.a:libgcc_eh.a:libc_nonshared.a -Wl,--no-undefined)
  endif()
endfunction()

if(KS_C_LIBRARY_FLOOR AND NOT WIN32)
  if(NOT EXISTS "${KS_C_LIBRARY_FLOOR_ROOT}/usr/include/stdio.h")
    message(FATAL_ERROR "KS_C_LIBRARY_FLOOR: no Debian 11 C library in ${KS_C_LIBRARY_FLOOR_ROOT}. "
      "Fetch it with: source scripts/common.sh; ks_debian11_root")
  endif()
  # The program that drives the installed module under the old loader.
  add_executable(ks_floor_driver ${PROJECT_SOURCE_DIR}/tests/install/floor_driver.cpp)
  target_link_libraries(ks_floor_driver PRIVATE ks_host)
  ks_warnings(ks_floor_driver)
  # A library it loads and unloads with a thread's thread_local object pending.
  add_library(ks_floor_thread_library MODULE
    ${PROJECT_SOURCE_DIR}/tests/install/floor_thread_library.cpp)
  ks_warnings(ks_floor_thread_library)
  target_compile_definitions(ks_floor_driver PRIVATE
    KS_FLOOR_THREAD_LIBRARY="$<TARGET_FILE:ks_floor_thread_library>")
  add_dependencies(ks_floor_driver ks_floor_thread_library)
  foreach(target IN LISTS KS_C_LIBRARY_FLOOR_TARGETS)
    if(TARGET ${target})
      ks_c_library_floor(${target})
    endif()
  endforeach()
endif()
