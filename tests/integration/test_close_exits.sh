#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317,SC2119 # deferred conditions; functions called by name
# Closing the window asks first: each way of closing it brings up the
# confirmation box ("请确认"); taking its default answer with Enter ends the
# program with status 0 and leaves none of its processes (the web engine's
# helpers included) behind. One run per way of closing it.
set -u
# shellcheck source=harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
it_setup
T=$IT_TMP
BOX_TITLE=请确认

# the title bar's close button and the desktop's "close" go through this
close_wm_request() { "$XWATCH" wm-close "$1"; }
# the keyboard: openbox binds Alt+F4 to Close on the focused window
close_alt_f4() { it_activate "$1" && xdotool key alt+F4; }
# what the window manager itself sends to the client
close_delete_message() { "$XWATCH" close "$1"; }

for how in wm_request alt_f4 delete_message; do
    IT_CASE=$how
    it_reset_service
    it_watch_start "$T/map.json" --settle-ms 0 --timeout-ms 60000
    it_start_program
    it_watch_wait
    WIN=$(it_json "$T/map.json" 'd["client"]') || it_die "the program's window did not appear"
    # Let the page load, so the web engine's processes are up before closing.
    it_expect "the login page has loaded" it_wait_event 30 loaded /qelt/client/login.php
    KIDS=$(it_descendants "$IT_PROG_PID")
    it_log "$how: program $IT_PROG_PID, helpers: $(for k in $KIDS; do printf '%s(%s) ' "$k" "$(it_comm "$k")"; done)"
    it_expect "the program has helper processes (so the leftover check means something)" test -n "$KIDS"

    it_expect "the close request was delivered" "close_$how" "$WIN"
    it_expect "the confirmation box (a window of the program titled $BOX_TITLE) appears" \
        it_poll 20 '[[ -n $(it_program_windows "$BOX_TITLE") ]]'
    BOXES=$(it_program_windows "$BOX_TITLE")
    BOX=${BOXES%%$'\n'*}
    "$XWATCH" props "$BOX" >"$T/box.json"
    "$XWATCH" props "$WIN" >"$T/main.json"
    it_bind box "$T/box.json"
    it_bind main "$T/main.json"
    it_expect "just one box" test "$BOXES" = "$BOX"
    # The box has no owner: the game window stays usable while it is up.
    it_check "a dialog of the program, not modal" \
        'box["pid"] == main["pid"] and "_NET_WM_WINDOW_TYPE_DIALOG" in (box["window_type"] or [])
         and "_NET_WM_STATE_MODAL" not in (box["state"] or [])' \
        '(box["pid"], main["pid"], box["window_type"], box["state"])'
    it_expect "...nor transient for the game window" \
        eval '! xprop -id "$BOX" WM_TRANSIENT_FOR | grep -qiw "$WIN"'
    it_check "the game window is still open behind it" \
        'main["ok"] and main["wm_state"] == "normal"' 'main'
    it_expect "the program is still running" it_alive "$IT_PROG_PID"

    # The default answer, "关闭游戏", is taken with Enter.
    it_expect "the box has the keyboard" it_activate "$BOX"
    it_screenshot "$IT_ARTIFACTS/box-$how.png" >/dev/null
    xdotool key Return
    it_expect "the program exits" it_wait_exit 30
    it_expect "with status 0" test "${IT_PROG_RC:-none}" = 0
    helpers_gone() {
        local k
        for k in $KIDS; do it_alive "$k" && return 1; done
        [[ -z $(it_program_leftovers) ]]
    }
    it_expect "none of its processes is left" it_poll 10 helpers_gone
    it_expect "its window is gone" eval '[[ $("$XWATCH" props "$WIN") == *"\"ok\":false"* ]]'
    # anything left over is killed here so the next case starts clean
    for k in $KIDS $(it_program_leftovers); do kill -KILL "$k" 2>/dev/null; done
    [[ -n $IT_PROG_PID ]] && it_stop_pid "$IT_PROG_PID" && IT_PROG_PID=
done
IT_CASE=

it_finish
