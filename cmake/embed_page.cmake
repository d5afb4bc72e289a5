# Turns the view's page files into a C++ source of byte arrays, run at build time as
#   cmake -DOUTPUT=file.cpp -DINPUTS="a.html|b.js" -P embed_page.cmake
# (INPUTS separated by "|", which a custom command passes as it is). The files keep their
# names: index.html is served at "/", every other one at "/NAME".
string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(body "")
set(table "")
set(index 0)
foreach(input IN LISTS INPUTS)
  get_filename_component(name "${input}" NAME)
  get_filename_component(extension "${input}" LAST_EXT)
  if(extension STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(extension STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(extension STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  else()
    message(FATAL_ERROR "embed_page: no content type for ${input}")
  endif()
  if(name STREQUAL "index.html")
    set(path "/")
  else()
    set(path "/${name}")
  endif()
  file(READ "${input}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char kAsset${index}[] = {${bytes}};\n")
  string(APPEND table "    {\"${path}\", \"${type}\", kAsset${index}, sizeof kAsset${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(text "// Made by cmake/embed_page.cmake from tools/ksacq/view/page/; not to be edited.

#include \"tools/ksacq/view/page_assets.h\"

namespace ksacq {
namespace {
${body}
const PageAsset kAssets[] = {
${table}};
}  // namespace

const PageAsset* FindPageAsset(const std::string& path) {
  for (const PageAsset& asset : kAssets) {
    if (path == asset.path) return &asset;
  }
  return nullptr;
}

}  // namespace ksacq
")
# Rewritten only when it changes, so that an unchanged page does not rebuild the program.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
