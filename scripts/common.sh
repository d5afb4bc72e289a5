# Shared by ./scripts/demo and ./scripts/test: installing what is missing, configuring, building.
# shellcheck shell=bash

KS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build and the tests need.
# clang checks the module's lock annotations (the thread-safety lane).
KS_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev libpng-dev zlib1g-dev libzstd-dev clang libcpp-httplib-dev
  libturbojpeg0-dev)
# The tests of `ksacq view` open its page in a real browser, driven through WebDriver.
KS_TEST_PACKAGES=(chromium chromium-driver)
# The clang undefined-behaviour build of ./scripts/test --all needs these.
KS_ALL_PACKAGES=(clang)
# The Windows lane: the cross compiler (posix thread model), Wine to run what it builds, zlib for
# the target, and dpkg-dev to unpack the Debian sources the lane builds for the target (libpng,
# zstd, libjpeg-turbo, cpp-httplib's header).
KS_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev dpkg-dev)
# ./scripts/package: the .deb's dependencies on the system's libraries are read from its files.
KS_PACKAGE_PACKAGES=(dpkg-dev file)
# Only the benchmarks compare against these: libraries they link (libspng beside libpng for
# ksacq's PNG files), and programs they run (GStreamer's test source for the simulated camera's
# frames, ffmpeg for ksacq's PNG files).
KS_BENCH_PACKAGES=(libyuv-dev libopencv-core-dev libspng-dev gstreamer1.0-tools
  gstreamer1.0-plugins-base ffmpeg)
# The fuzz targets: clang and its libFuzzer and sanitizer runtimes.
KS_FUZZ_PACKAGES=(clang libclang-rt-dev)

ks_log() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
ks_die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Installs the given packages that are missing: with apt-get when run as root, otherwise prints
# the exact command and stops.
ks_install() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    printf 'error: these packages are missing: %s\n' "${missing[*]}" >&2
    printf 'Install them, then run this again:\n  sudo apt-get install -y %s\n' "${missing[*]}" >&2
    exit 1
  fi
  ks_log "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null ||
    ks_die "apt-get update failed: check the package sources, then run this again"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null ||
    ks_die "apt-get install ${missing[*]} failed"
}

# Configures and builds one preset (debug, release, asan, tsan, ubsan, bench, fuzz, windows,
# windows-release).
# ks_build PRESET [TARGET...]: the preset's whole build, or only the targets named (and what
# they need).
ks_build() {
  local preset="$1"
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  ks_log "building ($preset${1:+: $*})"
  (cd "$KS_ROOT" && cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" "${targets[@]}") ||
    ks_die "the $preset build failed (see above)"
}

ks_build_dir() { printf '%s/out/build/%s' "$KS_ROOT" "$1"; }

# Writes the settings that a shell of the user's own sources to run ksacq on the simulated
# cameras: ks_write_env FILE KSACQ_DIR REGISTRY_FILE CAMERA_FILE. ksacq goes on PATH.
ks_write_env() {
  local file="$1" ksacq_dir="$2" registry="$3" cameras="$4"
  {
    echo "# Written by ./scripts/demo: source it, then run ksacq on the demo's simulated cameras."
    printf 'export KESTROLANE_REGISTRY=%q\n' "$registry"
    printf 'export KESTROLANE_SIM_CAMERAS=%q\n' "$cameras"
    printf 'export PATH=%q:"$PATH"\n' "$ksacq_dir"
  } >"$file" || ks_die "cannot write $file"
}

# Debian 11's C library, C++ runtime and zlib, unpacked into out/debian11/root: the floor the
# Linux files are built for (the release-compat preset compiles and links against this root)
# and the loader ./scripts/test_packages runs the installed files under. The packages come from
# the registry the machine already uses, through a private package list for the bullseye suite,
# so that the machine's own apt configuration stays as it is. Done once; a finished root is kept.
# (libzstd-dev: the trace library links Debian 11's static zstd, which needs no newer C library.)
# (libturbojpeg0-dev: ksacq's view links Debian 11's static TurboJPEG.)
KS_DEBIAN11_PACKAGES=(libc6 libc6-dev linux-libc-dev libstdc++6 libgcc-s1 zlib1g zlib1g-dev
  libzstd-dev libturbojpeg0-dev)
ks_debian11_root() {
  local base="$KS_ROOT/out/debian11"
  local root="$base/root"
  # A root made for another package list is made again.
  if [ -f "$root/.complete" ] && [ "$(cat "$root/.complete")" = "${KS_DEBIAN11_PACKAGES[*]}" ]; then
    ks_debian11_header_links "$root"
    return 0
  fi
  local apt_dir="$base/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$base/debs" ||
    ks_die "cannot create $base"
  # The machine's Debian mirror, with Debian 11's suite name.
  local uri
  uri="$(sed -n 's/^URIs: *\(.*debian\/*\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    head -n 1)"
  [ -n "$uri" ] || uri="$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\/debian\/*\) .*/\2/p' \
    /etc/apt/sources.list 2>/dev/null | head -n 1)"
  [ -n "$uri" ] || ks_die "no Debian package source found in /etc/apt to fetch Debian 11's packages"
  printf 'deb [arch=amd64] %s bullseye main\n' "$uri" >"$apt_dir/sources.list"
  : >"$apt_dir/status"
  local apt_options=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=/nonexistent" -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::State::status=$apt_dir/status" -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root" -o "APT::Architecture=amd64" -o "APT::Architectures=amd64")
  ks_log "fetching Debian 11's C library and C++ runtime ($uri bullseye)"
  apt-get "${apt_options[@]}" update >"$base/apt.log" 2>&1 ||
    ks_die "apt-get update of Debian 11's package list failed (see $base/apt.log)"
  (cd "$base/debs" && apt-get "${apt_options[@]}" download "${KS_DEBIAN11_PACKAGES[@]}" \
    >>"$base/apt.log" 2>&1) || ks_die "cannot fetch Debian 11's packages (see $base/apt.log)"
  rm -rf "$root" && mkdir -p "$root" || ks_die "cannot create $root"
  local deb
  for deb in "$base"/debs/*.deb; do
    dpkg-deb -x "$deb" "$root" || ks_die "cannot unpack $deb"
  done
  # Absolute links inside the packages name the root's own files, not the machine's.
  local link target
  while IFS= read -r link; do
    target="$(readlink "$link")"
    [[ "$target" == /* ]] && ln -sfn "$root$target" "$link"
  done < <(find "$root" -type l)
  ks_debian11_header_links "$root"
  printf '%s' "${KS_DEBIAN11_PACKAGES[*]}" >"$root/.complete"
}

# The header-only libraries the shipped files use, the machine's, as the root's own: the root
# gives the C library; the compiler brings its own C++ headers.
ks_debian11_header_links() {
  local dir
  for dir in nlohmann CLI; do
    [ -e "/usr/include/$dir" ] && ln -sfn "/usr/include/$dir" "$1/usr/include/$dir"
  done
  # cpp-httplib's single header, from Debian's source package: Debian's own package is a library
  # built for this machine's C library, and Debian 11 has none.
  if [ ! -f "$1/usr/include/httplib.h" ]; then
    [ -f "$KS_ROOT/out/deps/src/cpp-httplib/httplib.h" ] || ks_windows_source cpp-httplib cpp-httplib
    install -m 644 "$KS_ROOT/out/deps/src/cpp-httplib/httplib.h" "$1/usr/include/httplib.h" ||
      ks_die "cpp-httplib's source has no httplib.h"
  fi
  return 0
}

# Builds the target libraries that Debian offers only as sources (libpng, zstd, libjpeg-turbo and
# cpp-httplib's header) for the Windows lane, into out/deps/mingw-w64, where the toolchain file
# looks. The sources come from Debian's source packages through apt-get, with a private package
# list in out/deps/apt so that the machine's own apt configuration stays as it is. Each is built once, in a build folder of its
# own made afresh; a finished library is kept.
ks_windows_deps() {
  local deps="$KS_ROOT/out/deps"
  local prefix="$deps/mingw-w64"
  if [ ! -f "$prefix/lib/libpng16.a" ]; then
    ks_windows_source libpng1.6 libpng
    ks_log "building libpng for the Windows build"
    rm -rf "$deps/build-libpng"
    cmake -S "$deps/src/libpng" -B "$deps/build-libpng" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$KS_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
      -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON -DZLIB_USE_STATIC_LIBS=ON \
      -DCMAKE_INSTALL_PREFIX="$prefix" >"$deps/libpng.log" 2>&1 &&
      cmake --build "$deps/build-libpng" >>"$deps/libpng.log" 2>&1 &&
      cmake --install "$deps/build-libpng" >>"$deps/libpng.log" 2>&1 ||
      ks_die "building libpng for Windows failed (see $deps/libpng.log)"
    [ -f "$prefix/lib/libpng16.a" ] || ks_die "libpng's build left no $prefix/lib/libpng16.a"
  fi
  # zstd for the trace library's frames, so that Windows reads and writes what Linux does. One
  # thread per compression is all the recorder asks of it, so its thread pool stays out.
  if [ ! -f "$prefix/lib/libzstd.a" ]; then
    ks_windows_source libzstd zstd
    ks_log "building zstd for the Windows build"
    rm -rf "$deps/build-zstd"
    cmake -S "$deps/src/zstd/build/cmake" -B "$deps/build-zstd" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$KS_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF \
      -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF \
      -DZSTD_LEGACY_SUPPORT=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >"$deps/zstd.log" 2>&1 &&
      cmake --build "$deps/build-zstd" >>"$deps/zstd.log" 2>&1 &&
      cmake --install "$deps/build-zstd" >>"$deps/zstd.log" 2>&1 ||
      ks_die "building zstd for Windows failed (see $deps/zstd.log)"
    [ -f "$prefix/lib/libzstd.a" ] || ks_die "zstd's build left no $prefix/lib/libzstd.a"
  fi
  if [ ! -f "$prefix/lib/libturbojpeg.a" ]; then
    ks_windows_source libjpeg-turbo libjpeg-turbo
    ks_log "building libjpeg-turbo for the Windows build"
    # Without its SIMD code, which needs nasm: the view encodes a few frames a second.
    rm -rf "$deps/build-libjpeg-turbo"
    cmake -S "$deps/src/libjpeg-turbo" -B "$deps/build-libjpeg-turbo" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$KS_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=ON \
      -DCMAKE_INSTALL_PREFIX="$prefix" >"$deps/libjpeg-turbo.log" 2>&1 &&
      cmake --build "$deps/build-libjpeg-turbo" --target turbojpeg-static \
        >>"$deps/libjpeg-turbo.log" 2>&1 &&
      install -D -m 644 "$deps/build-libjpeg-turbo/libturbojpeg.a" "$prefix/lib/libturbojpeg.a" &&
      install -D -m 644 "$deps/src/libjpeg-turbo/turbojpeg.h" "$prefix/include/turbojpeg.h" ||
      ks_die "building libjpeg-turbo for Windows failed (see $deps/libjpeg-turbo.log)"
  fi
  # cpp-httplib's single header: Debian's own package splits it into a compiled library.
  if [ ! -f "$prefix/include/httplib.h" ]; then
    ks_windows_source cpp-httplib cpp-httplib
    install -D -m 644 "$deps/src/cpp-httplib/httplib.h" "$prefix/include/httplib.h" ||
      ks_die "cpp-httplib's source has no httplib.h"
  fi
}

# Fetches Debian's source package $1 (its newest version the mirror has) and unpacks it into
# out/deps/src/$2.
ks_windows_source() {
  local package="$1" name="$2"
  local deps="$KS_ROOT/out/deps"
  local apt_dir="$deps/apt"
  local fetch="$deps/fetch-$name"
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
    "$deps/src" || ks_die "cannot create $deps"
  # The machine's own package sources, as source-package sources.
  local list
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] && sed 's/^Types:.*/Types: deb-src/' "$list" >"$apt_dir/sources/$(basename "$list")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
  else
    : >"$apt_dir/sources.list"
  fi
  local apt_options=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources" -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
  ks_log "fetching Debian's $package sources for the Windows build"
  # The source lists once a run, for every package it fetches.
  if [ -z "${KS_WINDOWS_SOURCE_LISTS:-}" ]; then
    apt-get "${apt_options[@]}" update >"$deps/apt.log" 2>&1 ||
      ks_die "apt-get update of the source lists failed (see $deps/apt.log)"
    KS_WINDOWS_SOURCE_LISTS=1
  fi
  # The newest version first; a mirror may lack one of them.
  local version fetched=""
  rm -rf "$fetch" "$deps/src/$name" && mkdir -p "$fetch"
  for version in $(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -rV); do
    if (cd "$fetch" && apt-get "${apt_options[@]}" source --download-only \
      "$package=$version" >>"$deps/apt.log" 2>&1); then
      fetched="$version"
      break
    fi
  done
  [ -n "$fetched" ] || ks_die "no $package source package could be fetched (see $deps/apt.log)"
  local dsc
  dsc="$(ls "$fetch/${package}_"*.dsc | head -n 1)"
  (cd "$fetch" && dpkg-source --no-check -x "$dsc" "$deps/src/$name" >>"$deps/apt.log" 2>&1) ||
    ks_die "cannot unpack $dsc (see $deps/apt.log)"
  ks_log "unpacked $package $fetched"
}
