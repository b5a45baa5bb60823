#!/usr/bin/env bash
# Installs what is missing, builds Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer into build/test and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
kw_install_packages
cmake -S . -B build/test -G Ninja $(kw_cmake_launcher) -DCMAKE_BUILD_TYPE=Debug -DKW_SANITIZE=ON -DKW_BUILD_TESTS=ON
cmake --build build/test -j "$(kw_jobs)"

# Headless: no display, no sound card, software GL.
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1
# Leaks fail a test; only the system's GL driver and SDL are let off
# (tests/lsan.supp). SDL unloads the Mesa driver with its last GL window,
# before the leak check at exit: what the driver's globals still held would
# then read as leaked, from frames that can no longer be named. Loaded with
# the program, the driver stays to the end (so ASan no longer comes first).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:verify_asan_link_order=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
kw_multiarch=$(gcc -dumpmachine)
for kw_lib in /usr/lib/$kw_multiarch/dri/swrast_dri.so /usr/lib/$kw_multiarch/libEGL_mesa.so.0; do
  [ -e "$kw_lib" ] && export LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD }$kw_lib"
done
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export XDG_DATA_HOME="$PWD/build/test/xdg/data"
export XDG_RUNTIME_DIR="$PWD/build/test/xdg/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cd build/test
ctest --output-on-failure -j "$(kw_jobs)" --timeout 300
