#!/usr/bin/env bash
# Writes headless screenshots of the demo into docs/screenshots/ (1024 x 768
# JPEGs): the main menu, a scene, a close-up, the inventory, the map, a
# puzzle and the hidden-object scene. The game program runs on an X server of
# its own (Xvfb) while the play-through test plays the level; the steps of its
# route that name a picture grab the screen there (ffmpeg's x11grab).
# Builds what it needs in build/test (the build test.sh makes).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
kw_install_packages
cmake -S . -B build/test -G Ninja $(kw_cmake_launcher) -DCMAKE_BUILD_TYPE=Debug -DKW_SANITIZE=ON -DKW_BUILD_TESTS=ON >/dev/null
cmake --build build/test -j "$(kw_jobs)" --target game demo_data test_game_PlayThrough_test

out="$PWD/docs/screenshots"
mkdir -p "$out"
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
export KW_TEST_TMP="$PWD/build/test/tests/tmp"
export KW_SCREENSHOTS="$out"
mkdir -p "$KW_TEST_TMP"
cd build/test/tests
./test_game_PlayThrough_test
ls -l "$out"
