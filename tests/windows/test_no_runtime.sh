#!/usr/bin/env bash
# The program on a machine without the WebView2 runtime (Wine has none): start-up fails with the
# fatal start-up error, which the player sees in a message box that says where the runtime comes
# from (a windowed program's error stream goes nowhere); once it is answered the program ends
# with a failure status, and nothing hangs.
#
#   test_no_runtime.sh VELMORIA_EXE PROBE_EXE
set -uo pipefail
source "$(dirname "$0")/wine.sh"
source "$(dirname "$0")/program.sh"
exe=$1 probe=$2

desktop_start
cp "$exe" "$WORK/velmoria.exe"
(timeout 60 "$WINE" "$WORK/velmoria.exe" >"$WORK/out" 2>"$WORK/err.crlf"; echo $? >"$WORK/status") &
program=$!
poll 30 '[[ -n $(window Velmoria) ]]'
"$WINE" "$probe" texts Velmoria 2>/dev/null | tr -d '\r' >"$WORK/box"
log "the box: $(tr '\n' '|' <"$WORK/box")"
check "a message box titled Velmoria tells the player, and the program waits for the answer" \
    eval '[[ -s $WORK/box && ! -f $WORK/status ]]'
check "...that the runtime is missing and where it comes from" \
    grep -qF "needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. Get it from https://developer.microsoft.com/microsoft-edge/webview2/" "$WORK/box"
check "...in the player's language too" \
    grep -qF "请从 https://developer.microsoft.com/microsoft-edge/webview2/ 下载安装" "$WORK/box"
check "...with one button" test "$(grep -cxE 'OK|确定' "$WORK/box")" -eq 1
answer_box Velmoria
wait "$program"
status=$(cat "$WORK/status")
tr -d "\r" <"$WORK/err.crlf" >"$WORK/err"
log "exit status $status; stderr: $(cat "$WORK/err")"

check "answered, the program ends with status 1" test "$status" -eq 1
check "it writes the fatal start-up error naming the missing runtime" \
    grep -qxF "error while running the application: cannot start the web view: no WebView2 runtime is installed (0x80070002)" "$WORK/err"
check "it writes nothing else" test "$(wc -l <"$WORK/err")" -eq 1 -a ! -s "$WORK/out"
check "it leaves no window behind" \
    bash -c '! xdotool search --name "^Velmoria\$" >/dev/null 2>&1'
finish
