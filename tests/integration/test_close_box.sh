#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317,SC2119 # deferred conditions; functions called by name
# Declining the close confirmation: Escape and the box's own close button both
# keep the game running. The window is sent away, the program and the page in
# it stay as they were, closing again asks again, and a close request made
# while the box is up does not stack a second box on it. One program run per
# case: each way of declining on the login page, and Escape on the game page,
# where the program has F11 and Escape as system-wide keys.
set -u
# shellcheck source=harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
it_setup
T=$IT_TMP
BOX_TITLE=请确认
LOGIN=/qelt/client/login.php
GAME=/qelt/client/game.php

# Where a declined close sends the window, and how the player gets it back.
# This desktop has no notification area, so there is no tray icon: the window
# is minimized and stays in the taskbar (the client list).
sent_away() {
    "$XWATCH" props "$1" >"$T/away.json"
    "$XWATCH" root >"$T/away-root.json"
    "$IT_PY" - "$T/away.json" "$T/away-root.json" <<'EOF'
import json, sys
w, r = (json.load(open(f)) for f in sys.argv[1:3])
sys.exit(0 if w["ok"] and w["wm_state"] == "iconic" and w["map_state"] == "unmapped"
         and "_NET_WM_STATE_HIDDEN" in (w["state"] or []) and w["id"] in r["clients"] else 1)
EOF
}
# the taskbar entry: activating a minimized window restores it
bring_back() {
    xdotool windowactivate "$1" 2>/dev/null
    it_poll 10 '[[ $("$XWATCH" props '"$1"') == *"\"wm_state\":\"normal\""*"\"map_state\":\"viewable\""* ]]'
}

decline_escape() { it_activate "$1" && xdotool key Escape; }
# openbox's stock title layout ends with the close button, its centre 11 px in
# from the frame's right edge, in the middle of the title bar
decline_close_button() {
    local x y
    read -r x y < <("$XWATCH" props "$1" | it_json - \
        'd["frame"]["x"] + d["frame"]["outer_w"] - 11, d["frame"]["y"] + d["frame_extents"][2] // 2' | tr -d '(),')
    xdotool mousemove "$x" "$y" click 1
}

# Exactly one box is up: prints its id.
one_box() {
    local boxes
    boxes=$(it_program_windows "$BOX_TITLE")
    [[ -n $boxes && $boxes != *$'\n'* ]] && echo "$boxes"
}
no_box() { [[ -z $(it_program_windows "$BOX_TITLE") ]]; }

# The page shown before the first close is still the one in the view and still
# running: a tick from its document after time $1 (the service's clock), and
# no page has loaded since.
page_unchanged_since() {
    it_http /__state | "$IT_PY" -c '
import json, sys
d = json.load(sys.stdin)
doc, since, loads = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
ticking = any(e["name"] == "tick" and e["detail"].get("doc") == doc and e["t_mono"] > since
              for e in d["events"])
sys.exit(0 if ticking and sum(e["name"] == "loaded" for e in d["events"]) == loads else 1)
' "$DOC" "$1" "$LOADS"
}
service_now() { it_http /__state | it_json - 'd["now_mono"]'; }

# case: the page to close on, and how the first box is declined
CASES=("login escape" "login close_button" "game escape")

for case in "${CASES[@]}"; do
    read -r on how <<<"$case"
    IT_CASE="$how on the $on page"
    it_reset_service
    it_watch_start "$T/map.json" --settle-ms 0 --timeout-ms 60000
    it_start_program
    it_watch_wait
    WIN=$(it_json "$T/map.json" 'd["client"]') || it_die "the program's window did not appear"
    PID=$IT_PROG_PID
    it_expect "the login page has loaded" it_wait_event 30 loaded "$LOGIN"
    if [[ $on == game ]]; then
        it_expect "the form is sent" it_sign_in "$WIN"
        it_expect "the game page has loaded" it_wait_event 30 loaded "$GAME"
        it_expect "the game window is maximized" \
            it_poll 20 '[[ $("$XWATCH" props "$WIN") == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]'
    fi
    it_expect "the program is idle" it_ping "$WIN"
    DOC=$(it_http /__state | it_json - '[e["detail"]["doc"] for e in d["events"] if e["name"] == "loaded"][-1]')
    LOADS=$(it_http /__state | it_json - 'sum(e["name"] == "loaded" for e in d["events"])')

    # first close: declined
    "$XWATCH" wm-close "$WIN"
    it_expect "closing brings up the box" it_poll 20 "one_box >/dev/null"
    BOX=$(one_box)
    it_screenshot "$IT_ARTIFACTS/box-$on-$how.png" >/dev/null
    "decline_$how" "$BOX"
    it_expect "the box goes away" it_poll 20 no_box
    it_expect "the window is sent away" it_poll 10 "sent_away $WIN"
    T_DECLINED=$(service_now)
    it_expect "the program is still running" it_alive "$PID"
    it_expect "the page is still loaded and running" it_poll 10 "page_unchanged_since $T_DECLINED"

    # closing again asks again
    it_expect "the window can be brought back" bring_back "$WIN"
    "$XWATCH" wm-close "$WIN"
    it_expect "closing again brings up the box again" it_poll 20 "one_box >/dev/null"
    BOX2=$(one_box)

    # Another close request while it is up: once the program has taken it (the
    # window manager passed it on, then the program answered a ping after it)
    # and the window manager has handled anything the program asked of it in
    # turn, there is still just the one box.
    "$XWATCH" wm-close "$WIN"
    it_expect "window manager round trip" it_wm_round_trip "$WIN"
    it_expect "program round trip" it_ping "$WIN"
    it_expect "window manager round trip" it_wm_round_trip "$WIN"
    it_expect "a close request while the box is up brings no second box" \
        eval '[[ $(one_box) == "$BOX2" ]]'

    decline_escape "$BOX2"
    it_expect "declined again, the box goes away" it_poll 20 no_box
    it_expect "declined again, the window is sent away" it_poll 10 "sent_away $WIN"
    T_DECLINED=$(service_now)
    it_expect "and no box comes back" eval 'it_ping "$WIN" && it_wm_round_trip "$WIN" && no_box'
    it_expect "the program is still running" it_alive "$PID"
    it_expect "the page is still loaded and running" it_poll 10 "page_unchanged_since $T_DECLINED"

    # this run is over; the next case starts clean
    it_stop_pid "$IT_PROG_PID"
    IT_PROG_PID=
    for k in $(it_program_leftovers); do kill -KILL "$k" 2>/dev/null; done
done
# The box has no owner and is not modal: while it is up, the game window takes clicks and keys
# as usual, and the box still answers afterwards.
IT_CASE="the window while the box is up"
it_reset_service
it_watch_start "$T/map.json" --settle-ms 0 --timeout-ms 60000
it_start_program
it_watch_wait
WIN=$(it_json "$T/map.json" 'd["client"]') || it_die "the program's window did not appear"
it_expect "the login page has loaded" it_wait_event 30 loaded "$LOGIN"
"$XWATCH" wm-close "$WIN"
it_expect "closing brings up the box" it_poll 20 "one_box >/dev/null"
BOX=$(one_box)
it_expect "the game window can have the focus" it_activate "$WIN"
# the window's bottom left corner, clear of the box centred on the screen
read -r X Y H < <(xwininfo -id "$WIN" | awk '/Absolute upper-left X/ {x=$4}
    /Absolute upper-left Y/ {y=$4} /Height:/ {h=$2} END {print x, y, h}')
xdotool mousemove $((X + 20)) $((Y + H - 20)) click 1
it_expect "a click in the page reaches it" it_wait_event 20 mousedown "$LOGIN"
it_expect "typing into its form and sending it works" it_sign_in "$WIN"
it_expect "...as the service sees: the typed keys, then the game page" \
    it_wait_event 30 loaded "$GAME"
it_http /__state >"$T/typed.json"
it_bind typed "$T/typed.json"
it_check "every letter typed reached the login page" \
    "''.join(e['detail']['key'] for e in typed['events'] if e['name'] == 'keydown' and e['page'] == '$LOGIN' and len(e['detail']['key']) == 1) == 'tester'" \
    "[e['detail'] for e in typed['events'] if e['name'] == 'keydown']"
it_expect "the box is still up" eval '[[ $(one_box) == "$BOX" ]]'
decline_escape "$BOX"
it_expect "the box still answers: Escape declines it" it_poll 20 no_box
it_expect "the window is sent away" it_poll 10 "sent_away $WIN"
it_stop_pid "$IT_PROG_PID"
IT_PROG_PID=
IT_CASE=

it_finish
