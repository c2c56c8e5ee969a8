#!/usr/bin/env bash
# Static analysis of the project's own C++ sources with clang-tidy (checks in .clang-tidy and
# platform/win32/.clang-tidy). Fails on any finding.
#
#   scripts/tidy.sh [LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]]   (default build/dev build/windows)
#
# The Linux sources are read through the developer build's compile commands, the Windows
# backend through the cross-build's (clang reads them as the mingw-w64 target, with the
# cross-compiler's C++ library). Configure both first. A file whose inputs (its sources and every
# header it includes, its command, the checks, clang-tidy itself) are unchanged since it last
# passed is not read again: the passes are remembered in LINUX_BUILD_DIR/tidy-passed.
#
# Debian 12's clang 16 is the first that can read our C++23 (std::expected): it needs the
# library's concepts test told that its concepts support is complete.
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${1:-build/dev}
windows=${2:-build/windows}
for build in "$linux" "$windows"; do
    [[ -f $build/compile_commands.json ]] ||
        { echo "no $build/compile_commands.json: configure $build first" >&2; exit 1; }
done
passed=$linux/tidy-passed
mkdir -p "$passed"

common=(-extra-arg=-std=c++2b -extra-arg=-Wno-builtin-macro-redefined
        -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L)
cxx=$(x86_64-w64-mingw32-g++-posix -print-file-name=include)/c++
mingw=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++
       "-extra-arg=-isystem$cxx" "-extra-arg=-isystem$cxx/x86_64-w64-mingw32"
       "-extra-arg=-isystem$cxx/backward")
stamp=$(clang-tidy-16 --version; cat .clang-tidy platform/win32/.clang-tidy)

# tidy_one BUILD FILE ARG...: analyses FILE unless an identical analysis has passed before.
tidy_one() {
    local build=$1 file=$2 deps key log
    shift 2
    # The dependency list from the build's own compiler covers every header the file includes.
    deps=$(/usr/bin/python3 - "$build" "$file" <<'EOF'
import json, os, shlex, subprocess, sys
build, file = sys.argv[1], os.path.abspath(sys.argv[2])
entry = next(e for e in json.load(open(os.path.join(build, "compile_commands.json")))
             if os.path.abspath(os.path.join(e["directory"], e["file"])) == file)
words = shlex.split(entry["command"])
out = words.index("-o")
del words[out:out + 2]
words = [w for w in words if w != "-c"] + ["-M", "-MF", "/dev/stdout"]
made = subprocess.run(words, cwd=entry["directory"], capture_output=True, text=True, check=True)
print(entry["command"])
print(" ".join(made.stdout.replace("\\\n", " ").split(":", 1)[1].split()))
EOF
    )
    key=$( { echo "$stamp" "$*"; echo "$deps"; sed -n 2p <<<"$deps" | xargs cat; } |
        sha256sum | cut -c1-64)
    [[ -e $passed/$key ]] && return 0
    log=$(clang-tidy-16 -p "$build" --quiet "$@" "$file" 2>&1) && { touch "$passed/$key"; return 0; }
    grep -v -e '^[0-9]* warnings* \(and [0-9]* errors* \)\?generated' \
        -e '^Suppressed' -e '^Use -header-filter' <<<"$log" || true
    return 1
}
export -f tidy_one
export passed stamp

mapfile -t linux_sources < <(git ls-files 'src/*.cpp' 'config/*.cpp' 'platform/core/*.cpp' \
    'platform/gtk/*.cpp' 'platform/fake/*.cpp' 'tools/*.cpp' | grep -v '^src/main_windows.cpp$')
mapfile -t windows_sources < <(git ls-files 'platform/win32/*.cpp' 'src/main_windows.cpp')
jobs=$(nproc)
status=0
printf '%s\n' "${linux_sources[@]}" |
    xargs -d '\n' -P "$jobs" -I{} bash -c 'tidy_one "$@"' _ "$linux" {} "${common[@]}" ||
    status=1
printf '%s\n' "${windows_sources[@]}" |
    xargs -d '\n' -P "$jobs" -I{} bash -c 'tidy_one "$@"' _ "$windows" {} "${common[@]}" \
        "${mingw[@]}" || status=1
if ((status == 0)); then
    echo "clang-tidy: no findings in ${#linux_sources[@]} Linux and ${#windows_sources[@]} Windows sources"
fi
exit "$status"
