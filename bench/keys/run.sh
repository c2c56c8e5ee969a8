#!/usr/bin/env bash
# F11 latency on the game page: from the key press to the window manager's full-screen state,
# under Xvfb + openbox with the stand-in game service. Builds what it needs in build/bench-keys.
#   PRESSES=40 bench/keys/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
cmake --preset demo -B build/bench-keys -DVELMORIA_TESTS=ON >/dev/null
cmake --build build/bench-keys --target velmoria xwatch >/dev/null
gcc -O2 -o build/bench-keys/key_latency bench/keys/key_latency.c -lX11 -lXtst
export VELMORIA_BIN=$root/build/bench-keys/src/velmoria XWATCH=$root/build/bench-keys/tests/integration/xwatch
source tests/integration/harness.sh
it_setup
it_watch_start "$IT_TMP/map.json" --settle-ms 0 --timeout-ms 60000
it_start_program
it_watch_wait
win=$(it_json "$IT_TMP/map.json" 'd["client"]')
it_wait_event 30 loaded /qelt/client/login.php
it_sign_in "$win"
it_poll 20 '"$XWATCH" props "$win" | grep -q MAXIMIZED'
"$root/build/bench-keys/key_latency" "$win" "${PRESSES:-40}"
