# The `tools` component: ksacq in the host's program folder (bin/<arch>), its manual page
# (man/man1/ksacq.1, written at build time from ksacq's own --help by ksacq_man_page.cmake) and
# its bash completion (share/bash-completion/completions/ksacq, which asks ksacq itself for the
# steps, options, parameters and their values), both on Linux only; the documents its users
# read in doc/hAcqKestrolane-tools.
if(NOT TARGET ksacq)
  return()
endif()
set(KS_TOOLS_DOC_INSTALL_DIR doc/hAcqKestrolane-tools)

install(TARGETS ksacq RUNTIME DESTINATION bin/${KS_HALCON_ARCH} COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/docs/cli.md ${PROJECT_SOURCE_DIR}/docs/check.md
  ${PROJECT_SOURCE_DIR}/docs/trace.md ${PROJECT_SOURCE_DIR}/docs/sim-camera.md
  ${PROJECT_SOURCE_DIR}/docs/registry.md ${KS_LICENSE_FILES}
  DESTINATION ${KS_TOOLS_DOC_INSTALL_DIR} COMPONENT tools)

# The page needs ksacq to run where it is built.
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  set(KS_KSACQ_MAN_PAGE ${PROJECT_BINARY_DIR}/man/ksacq.1)
  add_custom_command(OUTPUT ${KS_KSACQ_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -DKSACQ=$<TARGET_FILE:ksacq> -DOUTPUT=${KS_KSACQ_MAN_PAGE}
      -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/ksacq_man_page.cmake
    DEPENDS ksacq ${PROJECT_SOURCE_DIR}/cmake/ksacq_man_page.cmake
    COMMENT "Writing ksacq's manual page from its --help")
  add_custom_target(ksacq_man_page ALL DEPENDS ${KS_KSACQ_MAN_PAGE})
  install(FILES ${KS_KSACQ_MAN_PAGE} DESTINATION man/man1 COMPONENT tools)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tools/ksacq-completion.bash
    DESTINATION share/bash-completion/completions RENAME ksacq COMPONENT tools)
endif()
