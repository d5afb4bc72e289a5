# Reads a Windows module file as the system's loader sees it (objdump -p) and checks what the
# host relies on: FGInit is the one export; the imports come only from its own edition's host
# library (HOST_DLL: halcon.dll or halconxl.dll, and only the host services the module declares),
# the system DLLs and the C runtime, so no C++ runtime DLL has to travel with the module. Its
# version resource (read back with windres) and its version text carry VERSION.
#   cmake -DOBJDUMP=... -DWINDRES=... -DMODULE=... -DHOST_DLL=... -DHALCON_DEF=... -DVERSION=...
#         -P check_module_file.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed")
endif()
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

set(allowed_dlls ADVAPI32.dll KERNEL32.dll USER32.dll msvcrt.dll ${HOST_DLL})
file(STRINGS ${HALCON_DEF} def_lines REGEX "^  [A-Za-z_]")
set(host_services)
foreach(line IN LISTS def_lines)
  string(REGEX MATCH "[A-Za-z_0-9]+" name "${line}")
  list(APPEND host_services ${name})
endforeach()

set(exports)
set(dlls)
set(host_imports)
set(section "")
set(dll "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\tDLL Name: (.+)$")
    set(dll ${CMAKE_MATCH_1})
    list(APPEND dlls ${dll})
    set(section imports)
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(section exports)
  elseif(line STREQUAL "")
    if(section STREQUAL "exports")
      set(section "")
    endif()
  elseif(section STREQUAL "exports" AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
    list(APPEND exports ${CMAKE_MATCH_1})
  elseif(section STREQUAL "imports" AND dll STREQUAL HOST_DLL
         AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+  ([A-Za-z_0-9]+)")
    list(APPEND host_imports ${CMAKE_MATCH_1})
  endif()
endforeach()

set(failures)
if(NOT exports STREQUAL "FGInit")
  list(APPEND failures "exports are [${exports}], not FGInit alone")
endif()
foreach(name IN LISTS dlls)
  if(NOT name IN_LIST allowed_dlls)
    list(APPEND failures "imports from ${name}")
  endif()
endforeach()
if(NOT HOST_DLL IN_LIST dlls)
  list(APPEND failures "no import from ${HOST_DLL}")
endif()
foreach(name IN LISTS host_imports)
  if(NOT name IN_LIST host_services)
    list(APPEND failures "imports ${name} from ${HOST_DLL}, which is no host service of halcon.def")
  endif()
endforeach()

# The version resource, as windres writes it back.
get_filename_component(file_name ${MODULE} NAME)
get_filename_component(stem ${MODULE} NAME_WE)
execute_process(COMMAND ${WINDRES} -i ${MODULE} -O rc OUTPUT_VARIABLE resource
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  list(APPEND failures "${WINDRES} cannot read its resources")
endif()
string(REPLACE "." ", " version_numbers "${VERSION}, 0")
foreach(expected "FILEVERSION ${version_numbers}" "PRODUCTVERSION ${version_numbers}"
    "VALUE \"FileVersion\", \"${VERSION}\"" "VALUE \"ProductVersion\", \"${VERSION}\""
    "VALUE \"ProductName\", \"hAcqKestrolane\"" "VALUE \"OriginalFilename\", \"${file_name}\""
    "VALUE \"CompanyName\", \"")
  string(FIND "${resource}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND failures "its version resource lacks ${expected}")
  endif()
endforeach()
file(STRINGS ${MODULE} stamp REGEX "^${stem} version ")
# A build with debug information holds the text a second time, in .debug_info.
list(REMOVE_DUPLICATES stamp)
if(NOT stamp STREQUAL "${stem} version ${VERSION}")
  list(APPEND failures "its version text is \"${stamp}\", not \"${stem} version ${VERSION}\"")
endif()
if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "${MODULE}:\n  ${text}")
endif()
list(LENGTH host_imports count)
message(STATUS "exports: ${exports}; imports from: ${dlls}; ${count} host services: "
  "${host_imports}; version text: ${stamp}")
