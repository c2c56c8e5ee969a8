#!/usr/bin/env bash
# Installs what is missing, builds everything (Linux developer, sanitizer and release builds, the
# Windows cross-build) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

jobs=$(nproc)
build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$jobs"
}

echo "== developer build: unit and integration tests"
build dev
ctest --preset dev -j "$jobs"

echo "== sanitizer build: unit tests"
build asan
ctest --preset asan -j "$jobs"

echo "== fuzzing the query and page-message parsers (a short run; tests/fuzz/run.sh SECONDS for longer)"
tests/fuzz/run.sh 20

echo "== release build"
build release

echo "== Windows cross-build"
build windows

echo "== Windows checks: the executable's image, the COM declarations, the program under Wine"
tests/windows/run.sh build/windows

echo "== packages: the .deb and the Windows installer"
tests/packaging/linux.sh build/release
tests/packaging/windows.sh build/windows
