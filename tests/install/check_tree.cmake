# Checks an unpacked package against the documented layout (see host_layout.cmake):
#   cmake -DTREE=<dir> -DCOMPONENT=<interface|simulator> -DLAYOUT=<build>/packaging/layout.cmake
#         -P check_tree.cmake
cmake_minimum_required(VERSION 3.25)
include("${LAYOUT}")
include(${CMAKE_CURRENT_LIST_DIR}/host_layout.cmake)
ks_check_tree("${TREE}" "${COMPONENT}")
