# Cross-building the Windows form: 64-bit Windows binaries with Debian's mingw-w64 (posix thread
# model), run through Wine. The build's programs and tests run under the emulator that the
# windows preset names, in a Wine prefix of the build folder's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KS_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KS_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${KS_MINGW_TRIPLE}-dlltool)

# Target libraries and headers come from the cross root only (and from the libraries the build
# makes for it); build tools come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The libraries built for the target from Debian's sources (libpng), see scripts/common.sh.
get_filename_component(KS_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../out/deps/mingw-w64 ABSOLUTE)
list(APPEND CMAKE_FIND_ROOT_PATH ${KS_WINDOWS_DEPS})

# The C and C++ runtimes go into every binary, so that nothing needs libstdc++-6.dll,
# libgcc_s_seh-1.dll or libwinpthread-1.dll beside it: only system DLLs and our own.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
