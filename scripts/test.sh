#!/usr/bin/env bash
# Installs what is missing, builds everything (Linux developer, sanitizer and release builds, the
# Windows cross-build) and runs every test. Every stage runs even when an earlier one failed
# (unless it needs that one's output); a summary of the stages and their times comes at the end,
# and the exit status is non-zero when any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

jobs=$(nproc)
declare -A outcome=()
stages=()

# stage NAME [--needs OTHER]... COMMAND...: runs COMMAND (a function or a program) with errexit
# on, in a subshell, and records whether it passed and how long it took.
stage() {
    local name=$1 needs=() started=$SECONDS rc
    shift
    while [[ $1 == --needs ]]; do
        needs+=("$2")
        shift 2
    done
    stages+=("$name")
    echo
    echo "== $name"
    for other in "${needs[@]}"; do
        if [[ ${outcome[$other]:-} != passed* ]]; then
            outcome[$name]="skipped (needs: $other)"
            echo "-- skipped: $other did not pass"
            return
        fi
    done
    (set -e; "$@")
    rc=$?
    local took=$((SECONDS - started))
    if ((rc == 0)); then
        outcome[$name]="passed $took"
    else
        outcome[$name]="failed $took"
        echo "-- $name failed (exit status $rc)"
    fi
}

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$jobs"
}
unit_and_integration_tests() { ctest --preset dev -j "$jobs"; }
sanitizer_tests() { ctest --preset asan -j "$jobs"; }

summary() {
    local failed=0 name result
    echo
    echo "== summary"
    for name in "${stages[@]}"; do
        result=${outcome[$name]}
        case $result in
        passed*) printf '  passed   %5ss  %s\n' "${result#passed }" "$name" ;;
        failed*) printf '  FAILED   %5ss  %s\n' "${result#failed }" "$name"; failed=1 ;;
        *) printf '  SKIPPED         %s %s\n' "$name" "${result#skipped }"; failed=1 ;;
        esac
    done
    printf '  total    %5ss\n' "$SECONDS"
    return "$failed"
}

stage "packages" ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" \
    "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
if [[ ${outcome[packages]} != passed* ]]; then
    summary
    exit 1
fi
stage "programs the scripts call come from listed packages" /usr/bin/python3 scripts/check_commands.py
stage "developer build" build dev
stage "unit and integration tests" --needs "developer build" unit_and_integration_tests
stage "sanitizer build" build asan
stage "sanitizer unit tests" --needs "sanitizer build" sanitizer_tests
stage "soak, a tenth (sanitizer build; bench/soak/run.sh for the whole)" --needs "sanitizer build" --needs "developer build" bench/soak/run.sh short
stage "fuzzing the query and page-message parsers (tests/fuzz/run.sh SECONDS for longer)" \
    tests/fuzz/run.sh 20
stage "release build" build release
stage "Windows cross-build" build windows
stage "static analysis: clang-tidy over the Linux and Windows sources" --needs "developer build" \
    --needs "Windows cross-build" scripts/tidy.sh build/dev build/windows
stage "Windows checks: the executable's image, the COM declarations, the program under Wine" \
    --needs "Windows cross-build" tests/windows/run.sh build/windows
stage "Linux package: install rules, desktop files, the .deb" --needs "release build" \
    tests/packaging/linux.sh build/release
stage "Windows installer under Wine" --needs "Windows cross-build" \
    tests/packaging/windows.sh build/windows
summary
