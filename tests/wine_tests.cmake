# The test programs under Wine: one ctest entry per program, all in the build folder's own Wine
# prefix. A setup entry makes the prefix and starts its wineserver before the first program, a
# cleanup entry stops that server (and no other) after the last one.
set(KS_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
find_program(KS_WINESERVER wineserver REQUIRED)

# The DLLs the test programs import are found on Wine's search path.
set(KS_WINEPATH "Z:$<TARGET_FILE_DIR:ks_host>\\;Z:$<TARGET_FILE_DIR:KSCAMSDK_X64>")
set(KS_WINE_ENVIRONMENT "WINEPREFIX=${KS_WINEPREFIX}" "WINEDEBUG=-all" "WINEPATH=${KS_WINEPATH}")

add_test(NAME wine.prefix COMMAND ${CMAKE_COMMAND} -E env ${KS_WINE_ENVIRONMENT}
  sh ${CMAKE_CURRENT_SOURCE_DIR}/windows/start_wine.sh)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME wine.stop COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${KS_WINEPREFIX}" ${KS_WINESERVER} -k)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)

# The registry is the prefix's, one for all programs: the programs that set it up for the module
# take turns.
function(ks_wine_test name program)
  add_test(NAME ${name} COMMAND ${program})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KS_WINE_ENVIRONMENT}"
    FIXTURES_REQUIRED wine TIMEOUT 900 RESOURCE_LOCK wine_registry)
endfunction()

# Each module file as the host's loader meets it: its one export, where its imports come from
# (its own edition's host DLL only), its version resource.
foreach(form IN ITEMS hAcqKestrolane:halcon hAcqKestrolanexl:halconxl)
  string(REPLACE ":" ";" form ${form})
  list(GET form 0 module)
  list(GET form 1 host)
  add_test(NAME windows.module_file.${module} COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
    -DWINDRES=${CMAKE_RC_COMPILER} -DMODULE=$<TARGET_FILE:${module}> -DHOST_DLL=${host}.dll
    -DHALCON_DEF=${PROJECT_SOURCE_DIR}/host/halcon.def -DVERSION=${PROJECT_VERSION}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_module_file.cmake)
endforeach()
