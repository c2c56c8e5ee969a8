#!/usr/bin/env bash
# Installs what is missing, builds everything (Linux developer, sanitizer and release builds, the
# Windows cross-build) and runs every test. Every stage runs even when an earlier one failed
# (unless it needs that one's output); a summary of the stages and their times comes at the end,
# and the exit status is non-zero when any stage failed. The static analysis, which only needs
# the processor, runs at the lowest priority alongside the Windows checks, which mostly wait.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

jobs=$(nproc)
declare -A outcome=()
stages=()
declare -A background=() # name -> "pid started log" of a stage running in the background

# stage NAME [--needs OTHER]... COMMAND...: runs COMMAND (a function or a program) with errexit
# on, in a subshell, and records whether it passed and how long it took.
stage() {
    local name=$1 started=$SECONDS
    shift
    begin_stage "$name" "$@" || return 0
    shift "$needs_words"
    (set -e; "$@")
    end_stage "$name" $? "$started"
}

# background_stage NAME [--needs OTHER]...  COMMAND...: as stage, but COMMAND runs at the lowest
# processor priority while the stages after it run; its output is held until await_stage NAME.
background_stage() {
    local name=$1 log
    shift
    begin_stage "$name" "$@" || return 0
    shift "$needs_words"
    log=$(mktemp)
    (renice -n 19 -p "$BASHPID" >/dev/null; set -e; "$@") >"$log" 2>&1 &
    background[$name]="$! $SECONDS $log"
    echo "-- running in the background; its output comes when it ends"
}

await_stage() {
    local name=$1 pid started log
    [[ -n ${background[$name]:-} ]] || return 0
    read -r pid started log <<<"${background[$name]}"
    wait "$pid"
    local rc=$?
    echo
    echo "== $name (ran in the background)"
    cat "$log"
    rm -f "$log"
    end_stage "$name" "$rc" "$started"
}

# begin_stage NAME [--needs OTHER]... COMMAND...: announces the stage; false, with the stage
# recorded as skipped, when a stage it needs did not pass. Sets needs_words to the number of
# arguments after NAME that named those stages.
begin_stage() {
    local name=$1 other
    shift
    needs_words=0
    stages+=("$name")
    echo
    echo "== $name"
    while [[ $1 == --needs ]]; do
        other=$2
        shift 2
        needs_words=$((needs_words + 2))
        if [[ ${outcome[$other]:-} != passed* ]]; then
            outcome[$name]="skipped (needs: $other)"
            echo "-- skipped: $other did not pass"
            return 1
        fi
    done
}

end_stage() {
    local name=$1 rc=$2 took=$((SECONDS - $3))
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

stage "packages" ensure_packages_for test
if [[ ${outcome[packages]} != passed* ]]; then
    summary
    exit 1
fi
stage "what each README command uses comes from the packages it installs" /usr/bin/python3 scripts/check_commands.py
stage "developer build" build dev
stage "unit and integration tests" --needs "developer build" unit_and_integration_tests
stage "sanitizer build" build asan
stage "sanitizer unit tests" --needs "sanitizer build" sanitizer_tests
stage "soak, a tenth (sanitizer build; bench/soak/run.sh for the whole)" --needs "sanitizer build" --needs "developer build" bench/soak/run.sh short
stage "fuzzing the query and page-message parsers (tests/fuzz/run.sh SECONDS for longer)" \
    tests/fuzz/run.sh 20
stage "release build" build release
stage "Windows cross-build" build windows
tidy="static analysis: clang-tidy over the Linux and Windows sources"
background_stage "$tidy" --needs "developer build" --needs "Windows cross-build" \
    scripts/tidy.sh build/dev build/windows
stage "Windows checks: the executable's image, the COM declarations, the program under Wine" \
    --needs "Windows cross-build" tests/windows/run.sh build/windows
stage "Linux package: install rules, desktop files, the .deb" --needs "release build" \
    tests/packaging/linux.sh build/release
stage "Windows installer under Wine" --needs "Windows cross-build" \
    tests/packaging/windows.sh build/windows
await_stage "$tidy"
summary
