#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317,SC2119 # deferred conditions; functions called by name
# The first-map watcher must see what the player would see: a window mapped at
# one place and moved later is reported where it was first shown, with the move
# listed; a window that never shows up is a failure, not a pass.
set -u
IT_NO_SERVICE=1
# shellcheck source=harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
it_setup
T=$IT_TMP

# name | dummy options | first-map options
CASES=(
    "placed|--geometry 300x200+100+100 --class selftest-a|--class selftest-a"
    "moves-later|--geometry 300x200+100+100 --class selftest-b --move-after-ms 300 --move-to 500,400|--class selftest-b"
    "by-pid|--geometry 300x200+100+100 --class selftest-c|--class nobody-at-all"
)
for c in "${CASES[@]}"; do
    IFS='|' read -r name dummy_opts watch_opts <<<"$c"
    IT_CASE=$name
    # shellcheck disable=SC2086 # the option lists split on purpose
    it_watch_start "$T/$name.json" --settle-ms 1500 --timeout-ms 20000 $watch_opts
    # shellcheck disable=SC2086
    "$XWATCH" dummy $dummy_opts >"$T/$name.dummy" &
    DPID=$!
    echo "$DPID" >"$T/program.pid" # the watcher's --pid-file
    it_watch_wait
    printf '{"pid": %d}\n' "$DPID" >"$T/run.json"
    it_bind m "$T/$name.json"
    it_bind run "$T/run.json"
    it_check "the window is found" 'm["ok"] and m["pid"] == run["pid"]' 'm'
    it_check "its size at first map is reported" '(m["client_w"], m["client_h"]) == (300, 200)' 'm'
    it_check "the frame is reported where it was first shown (its requested place)" \
        '(m["frame_x"], m["frame_y"]) == (100, 100)' '(m["frame_x"], m["frame_y"])'
    case $name in
    moves-later)
        it_check "the later move is reported" \
            'm["frame_moved_after_map"] and any(c["t_ms"] > 0 and (c["x"], c["y"]) == (500, 400) for c in m["frame_configures"])' \
            'm["frame_configures"]'
        ;;
    *)
        it_check "no move is reported" 'not m["frame_moved_after_map"] and not m["frame_configures"]' \
            'm["frame_configures"]'
        ;;
    esac
    [[ $name == by-pid ]] && it_check "matched by pid alone" 'm["matched_by"] == "pid"' 'm["matched_by"]'
    it_stop_pid "$DPID"
done

IT_CASE=no-window
it_watch_start "$T/none.json" --timeout-ms 500 --class nobody-at-all
it_watch_wait
it_expect "a window that never appears makes the watcher fail" test $? = 2
it_bind none "$T/none.json"
it_check "and say so" 'none["ok"] is False' 'none'
IT_CASE=

it_finish
