#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs the Debian packages the
# build needs (when root) or prints the one line to run (when not).
# Sourced, not executed.

KW_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libegl-dev libgl-dev libgles-dev libgl1-mesa-dri
  zlib1g-dev libpng-dev libjpeg62-turbo-dev liblzo2-dev clang libclang-rt-14-dev
  libopenal-dev libogg-dev libvorbis-dev
  libboost-dev libloki-dev
  libexpat1-dev libpugixml-dev
  libfreetype-dev fonts-dejavu-core librsvg2-dev nettle-dev
  libvpx-dev libwebm-dev libtheora-dev ffmpeg vpx-tools libyuv-dev
  xvfb xauth xdotool
)

kw_missing_packages() {
  local missing=() p
  for p in "${KW_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]}"
}

kw_install_packages() {
  local missing
  missing=$(kw_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run as root:" >&2
    echo "  apt-get update && apt-get install -y $missing" >&2
    return 1
  fi
  echo "Installing: $missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
}

# KW_JOBS caps the parallel jobs on a shared machine.
kw_jobs() { echo "${KW_JOBS:-$(nproc 2>/dev/null || echo 4)}"; }

# Passes ccache to CMake when it is installed (a faster rebuild; never required).
kw_cmake_launcher() {
  command -v ccache >/dev/null 2>&1 && echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  return 0
}
