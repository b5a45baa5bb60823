#!/usr/bin/env bash
# Installs what is missing, builds the release program with its demo data
# and starts it. Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
kw_install_packages
cmake -S . -B build/release -G Ninja $(kw_cmake_launcher) -DCMAKE_BUILD_TYPE=Release -DKW_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(kw_jobs)"
cd build/release/bin
exec ./game "$@"
