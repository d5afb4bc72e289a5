# The host tree a package or an install leaves, as docs/install.md documents it:
#   interface: lib/<arch>/hAcqKestrolane.so and hAcqKestrolanexl.so (Windows: bin\<arch>\*.dll),
#              doc/hAcqKestrolane/ with the user documents, kestrolane.reg, LICENSE and
#              THIRD_PARTY_NOTICES.txt
#   simulator: lib/kestrolane-sim/KSCAMSDK_X64.so (.dll), doc/hAcqKestrolane-sim/ with
#              sim-camera.md, LICENSE and THIRD_PARTY_NOTICES.txt
#   recorder:  lib/kestrolane-recorder/KSCAMSDK_X64.so (.dll), doc/hAcqKestrolane-recorder/
#              with trace.md, LICENSE and THIRD_PARTY_NOTICES.txt
#   tools:     bin/<arch>/ksacq (.exe), on Linux man/man1/ksacq.1 and
#              share/bash-completion/completions/ksacq, doc/hAcqKestrolane-tools/ with cli.md,
#              check.md, trace.md, sim-camera.md, registry.md, LICENSE and THIRD_PARTY_NOTICES.txt
# and never a file named like the host's library (libhalcon*, halcon*.dll). The build's packaging/layout.cmake tells the system, the architecture folder, whether the
# XL form is built and the user documents' names.

# The files the components put in the tree, relative to its top: ks_expected_tree(OUT COMPONENTS).
function(ks_expected_tree out components)
  if(KS_LAYOUT_WINDOWS)
    set(module_dir bin/${KS_LAYOUT_ARCH})
    set(suffix .dll)
  else()
    set(module_dir lib/${KS_LAYOUT_ARCH})
    set(suffix .so)
  endif()
  set(licences LICENSE THIRD_PARTY_NOTICES.txt)
  set(files)
  if("interface" IN_LIST components)
    list(APPEND files ${module_dir}/hAcqKestrolane${suffix})
    if(KS_LAYOUT_XL)
      list(APPEND files ${module_dir}/hAcqKestrolanexl${suffix})
    endif()
    foreach(name IN LISTS KS_LAYOUT_DOC_NAMES licences ITEMS kestrolane.reg)
      list(APPEND files doc/hAcqKestrolane/${name})
    endforeach()
  endif()
  if("simulator" IN_LIST components)
    list(APPEND files lib/kestrolane-sim/KSCAMSDK_X64${suffix})
    foreach(name IN LISTS licences ITEMS sim-camera.md)
      list(APPEND files doc/hAcqKestrolane-sim/${name})
    endforeach()
  endif()
  if("recorder" IN_LIST components)
    list(APPEND files lib/kestrolane-recorder/KSCAMSDK_X64${suffix})
    foreach(name IN LISTS licences ITEMS trace.md)
      list(APPEND files doc/hAcqKestrolane-recorder/${name})
    endforeach()
  endif()
  if("tools" IN_LIST components)
    if(KS_LAYOUT_WINDOWS)
      list(APPEND files bin/${KS_LAYOUT_ARCH}/ksacq.exe)
    else()
      list(APPEND files bin/${KS_LAYOUT_ARCH}/ksacq man/man1/ksacq.1
        share/bash-completion/completions/ksacq)
    endif()
    foreach(name IN LISTS licences ITEMS cli.md check.md trace.md sim-camera.md registry.md)
      list(APPEND files doc/hAcqKestrolane-tools/${name})
    endforeach()
  endif()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Fails with the difference unless TREE holds exactly the components' files and nothing named
# like the host's library: ks_check_tree(TREE COMPONENTS).
function(ks_check_tree tree components)
  file(GLOB_RECURSE found RELATIVE "${tree}" "${tree}/*")
  list(SORT found)
  set(forbidden)
  foreach(file IN LISTS found)
    get_filename_component(name "${file}" NAME)
    string(TOLOWER "${name}" name)
    if(name MATCHES "^(lib)?halcon")
      list(APPEND forbidden "${file}")
    endif()
  endforeach()
  if(forbidden)
    message(FATAL_ERROR "${tree} holds files named like the host's library: "
      "${forbidden}")
  endif()
  ks_expected_tree(expected "${components}")
  set(missing ${expected})
  set(unexpected ${found})
  list(REMOVE_ITEM missing ${found})
  list(REMOVE_ITEM unexpected ${expected})
  if(missing OR unexpected)
    message(FATAL_ERROR "${tree} (${components}) differs from the documented layout:\n"
      "  missing: ${missing}\n  unexpected: ${unexpected}")
  endif()
endfunction()
