#!/usr/bin/env bash
# Static analysis of the project's own C++ sources with clang-tidy (checks in .clang-tidy), over
# the developer build's compile commands. Fails on any finding.
#
#   scripts/tidy.sh [BUILD_DIR]      (default build/dev; configure it first)
#
# Debian 12's clang 16 is the first that can read our C++23 (std::expected): it needs the
# library's concepts test told that its concepts support is complete.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
[[ -f $build/compile_commands.json ]] || { echo "no $build/compile_commands.json: configure $build first" >&2; exit 1; }
mapfile -t sources < <(git ls-files 'src/*.cpp' 'config/*.cpp' 'platform/core/*.cpp' \
    'platform/gtk/*.cpp' 'platform/fake/*.cpp' 'tools/*.cpp')
set +e
run-clang-tidy-16 -p "$build" -j "$(nproc)" -quiet \
    -extra-arg=-std=c++2b -extra-arg=-Wno-builtin-macro-redefined \
    -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L \
    "${sources[@]}" 2>&1 | grep -v -e '^[0-9]* warnings* generated' -e '^clang-tidy-16 ' \
    -e '^Suppressed' -e '^Use -header-filter'
# run-clang-tidy's status says whether anything was found; grep only quiets its chatter.
exit "${PIPESTATUS[0]}"
