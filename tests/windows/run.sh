#!/usr/bin/env bash
# Runs the checks of the Windows build on this (Linux) host:
#
#   tests/windows/run.sh [BUILD_DIR]     (default build/windows, as the windows preset makes it)
#
# Builds the Windows test programs in BUILD_DIR-checks and runs ctest there.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/windows}
exe=$(realpath -m "$build/src/velmoria.exe")
[[ -f $exe ]] || { echo "no $exe: build the windows preset first" >&2; exit 1; }

cmake -S tests/windows -B "$build-checks" -G Ninja \
    --toolchain "$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVELMORIA_FLAVOUR=release -DVELMORIA_EXE="$exe" >/dev/null
cmake --build "$build-checks" -j "$(nproc)"
ctest --test-dir "$build-checks" --output-on-failure -j "$(nproc)"
