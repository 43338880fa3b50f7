#!/usr/bin/env bash
# build-replay.sh FUZZ BUILD - builds the fuzz targets of FUZZ (its CMakeLists.txt) unoptimised
# into BUILD/fuzz/ for the corpus replay, configuring BUILD with clang the first time.
set -euo pipefail
src=$1 build=$2
[ -f "$build/CMakeCache.txt" ] || CXX=clang++ cmake -S "$src" -B "$build" -DFUZZ_OPTIMISE=-O0 >/dev/null
cmake --build "$build" -j "$(nproc)"
