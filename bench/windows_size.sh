#!/usr/bin/env bash
# shellcheck disable=SC2016,SC2034,SC2119 # poll conditions are evaluated later; no arguments
# Size and start-up of the Windows executable under the optimisation options worth trying for a
# small download: -Os instead of -O3, link-time optimisation, and section garbage collection.
#
#   bench/windows_size.sh [ROUNDS]      (default 5 start-ups a variant)
#   bench/windows_size.sh --build-only  (builds the variants side by side, measures nothing)
#
# Builds each variant of the windows preset in build/size-VARIANT, prints the executable's size
# as built and stripped, and the median time from starting it under Wine (over the stand-in web
# engine of tests/windows, which build/windows-checks must hold: tests/windows/run.sh makes it)
# to its window being visible. Needs what the Windows checks need.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
rounds=${1:-5}
fake_engine=$PWD/build/windows-checks/EmbeddedBrowserWebView.dll

# variant_args NAME: the cmake options of a variant, one a line. O3 is the Release default.
variant_args() {
    local opt=${1%%-*}
    printf '%s\n' "-DCMAKE_C_FLAGS_RELEASE=-$opt -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-$opt -DNDEBUG"
    [[ $1 == *-lto* ]] && echo "-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON"
    if [[ $1 == *-gc* ]]; then
        echo "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections"
        echo "-DCMAKE_CXX_FLAGS=-ffunction-sections -fdata-sections"
        echo "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--gc-sections"
    fi
}
# LTO at -Os, or together with per-function sections, makes GCC 12 (mingw-w64) fail with an
# internal compiler error, so those are not tried.
VARIANTS=(O3 Os O3-lto O3-gc Os-gc)

build_variant() { # NAME
    local args
    mapfile -t args < <(variant_args "$1")
    cmake --preset windows -B "build/size-$1" "${args[@]}" >/dev/null &&
        cmake --build "build/size-$1" --target velmoria >/dev/null
}

if [[ ${1:-} == --build-only ]]; then
    for name in "${VARIANTS[@]}"; do build_variant "$name" & done
    wait
    exit
fi

[[ -f $fake_engine ]] || { echo "no $fake_engine: run tests/windows/run.sh first" >&2; exit 1; }
source tests/windows/wine.sh
source tests/windows/program.sh
export HOME=$WORK/home WINEPREFIX=$WORK/prefix
desktop_start
bash tests/windows/wine.sh prefix "$WINEPREFIX" || exit 1

# Milliseconds from starting the program to its window being visible, median of the rounds.
startup_ms() { # EXE
    local times=() start win
    program_install "$1" "$fake_engine"
    for ((i = 0; i < rounds + 1; i++)); do
        start=$(date +%s%N)
        start_program
        poll 60 'win=$(window Velmoria) && [[ -n $win ]] && mapped "$win"' || { echo "?"; return; }
        ((i > 0)) && times+=($((($(date +%s%N) - start) / 1000000)))  # the first run warms Wine up
        kill "$PROGRAM" 2>/dev/null
        "$WINESERVER" -k 2>/dev/null
        wait "$PROGRAM" 2>/dev/null
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((${#times[@]} + 1) / 2))p"
}

printf '%-10s %12s %12s %12s\n' variant built stripped start-up-ms
for name in "${VARIANTS[@]}"; do
    build_variant "$name" || { echo "$name: build failed"; continue; }
    exe=build/size-$name/src/velmoria.exe
    x86_64-w64-mingw32-strip -o "$WORK/stripped.exe" "$exe"
    printf '%-10s %12d %12d %12s\n' "$name" "$(stat -c %s "$exe")" "$(stat -c %s "$WORK/stripped.exe")" \
        "$(startup_ms "$WORK/stripped.exe")"
done
