#!/usr/bin/env bash
# The program on a machine without the WebView2 runtime (Wine has none): start-up fails with the
# fatal start-up error and a failure status, and nothing hangs.
#
#   test_no_runtime.sh VELMORIA_EXE
set -uo pipefail
source "$(dirname "$0")/wine.sh"
exe=$1

desktop_start
cp "$exe" "$WORK/velmoria.exe"
timeout 60 "$WINE" "$WORK/velmoria.exe" >"$WORK/out" 2>"$WORK/err.crlf"
status=$?
tr -d "\r" <"$WORK/err.crlf" >"$WORK/err"
log "exit status $status; stderr: $(cat "$WORK/err")"

check "the program ends by itself with status 1" test "$status" -eq 1
check "it writes the fatal start-up error naming the missing runtime" \
    grep -qxF "error while running the application: cannot start the web view: no WebView2 runtime is installed (0x80070002)" "$WORK/err"
check "it writes nothing else" test "$(wc -l <"$WORK/err")" -eq 1 -a ! -s "$WORK/out"
check "it leaves no window behind" \
    bash -c '! xdotool search --name "^Velmoria\$" >/dev/null 2>&1'
finish
