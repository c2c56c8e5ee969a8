#!/usr/bin/env bash
# Tray latencies on the game page, as a panel would drive them over D-Bus: from Activate on the
# hidden window's icon to the window mapped again, and from the "全屏模式" menu event to the
# window in full screen. Times are taken from outside the program, polling the X server (a
# few milliseconds of polling granularity are included).
#   ROUNDS=10 bench/tray/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
rounds=${ROUNDS:-10}
cmake --preset demo -B build/bench-tray -DVELMORIA_TESTS=ON >/dev/null
cmake --build build/bench-tray --target velmoria xwatch sniwatch >/dev/null
export VELMORIA_BIN=$root/build/bench-tray/src/velmoria
export XWATCH=$root/build/bench-tray/tests/integration/xwatch
export SNIWATCH=$root/build/bench-tray/tests/integration/tray/sniwatch
source tests/integration/harness.sh
source tests/integration/tray/tray_helpers.sh
it_setup
tray_start_watcher
it_watch_start "$IT_TMP/map.json" --settle-ms 0 --timeout-ms 60000
it_start_program
it_watch_wait
win=$(it_json "$IT_TMP/map.json" 'd["client"]')
tray_wait_registration 20
it_wait_event 30 loaded /qelt/client/login.php
it_sign_in "$win"
it_poll 20 '"$XWATCH" props "$win" | grep -q MAXIMIZED'

ms() { date +%s%N | cut -b1-13; }
activate=() fullscreen=()
for _ in $(seq "$rounds"); do
    tray_decline_close "$win"
    it_poll 10 'tray_window_hidden "$win"'
    start=$(ms)
    tray_click Activate >/dev/null
    until tray_window_shown "$win"; do :; done
    activate+=($(($(ms) - start)))

    start=$(ms)
    tray_pick 全屏模式 >/dev/null
    until "$XWATCH" props "$win" | grep -q _NET_WM_STATE_FULLSCREEN; do :; done
    fullscreen+=($(($(ms) - start)))
    xdotool key Escape
    it_poll 10 '! "$XWATCH" props "$win" | grep -q _NET_WM_STATE_FULLSCREEN'
done
summary() {
    sort -n | awk -v what="$1" '{ v[NR] = $1 } END {
        printf "%s over %d rounds: median %d ms, min %d ms, max %d ms\n", what, NR, v[int((NR + 1) / 2)], v[1], v[NR] }'
}
printf '%s\n' "${activate[@]}" | summary "Activate to window shown"
printf '%s\n' "${fullscreen[@]}" | summary "full-screen menu event to full screen"
