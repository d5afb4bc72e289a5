# The test programs under Wine: one ctest entry per program, all in the build folder's own Wine
# prefix. A setup entry makes the prefix before the first program, a cleanup entry stops that
# prefix's wineserver after the last one.
set(KS_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
find_program(KS_WINEBOOT wineboot REQUIRED)
find_program(KS_WINESERVER wineserver REQUIRED)

# The DLLs the test programs import are found on Wine's search path.
set(KS_WINEPATH "Z:$<TARGET_FILE_DIR:ks_host>\\;Z:$<TARGET_FILE_DIR:KSCAMSDK_X64>")
set(KS_WINE_ENVIRONMENT "WINEPREFIX=${KS_WINEPREFIX}" "WINEDEBUG=-all" "WINEPATH=${KS_WINEPATH}")

add_test(NAME wine.prefix COMMAND ${CMAKE_COMMAND} -E env ${KS_WINE_ENVIRONMENT} ${KS_WINEBOOT} --init)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME wine.stop COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${KS_WINEPREFIX}" ${KS_WINESERVER} -k)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)

function(ks_wine_test name program)
  add_test(NAME ${name} COMMAND ${program})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KS_WINE_ENVIRONMENT}"
    FIXTURES_REQUIRED wine TIMEOUT 900)
endfunction()
