# Shared by ./scripts/demo and ./scripts/test: installing what is missing, configuring, building.
# shellcheck shell=bash

KS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build and the tests need.
KS_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev libpng-dev)
# The clang undefined-behaviour build of ./scripts/test --all needs these.
KS_ALL_PACKAGES=(clang)
# Only the benchmarks compare against these.
KS_BENCH_PACKAGES=(libyuv-dev libopencv-core-dev)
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

# Configures and builds one preset (debug, release, asan, tsan, ubsan, bench, fuzz).
ks_build() {
  local preset="$1"
  ks_log "building ($preset)"
  (cd "$KS_ROOT" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset") ||
    ks_die "the $preset build failed (see above)"
}

ks_build_dir() { printf '%s/out/build/%s' "$KS_ROOT" "$1"; }

# Writes a registry file (the export format the module reads through KESTROLANE_REGISTRY) that
# points the module at the camera library in the given folder: ks_write_registry FILE SDK_DIR
# [MESSAGE_LANGUAGE]. Backslashes and quotes in the folder are escaped as the format wants.
ks_write_registry() {
  local file="$1" sdk_dir="$2" language="${3:-}"
  local escaped="${sdk_dir//\\/\\\\}"
  escaped="${escaped//\"/\\\"}"
  {
    printf 'Windows Registry Editor Version 5.00\n\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\n"Company"="Kestrolane"\n\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Kestrolane\\Settings_X64]\n"SdkPath"="%s"\n\n' "$escaped"
    printf '[HKEY_LOCAL_MACHINE\\Software\\Kestrolane\\Settings]\n'
    if [ -n "$language" ]; then printf '"Language"="%s"\n' "$language"; fi
  } >"$file" || ks_die "cannot write $file"
}
