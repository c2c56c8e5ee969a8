#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317,SC2119 # deferred conditions; functions called by name
# Start-up: the window appears already centred, at its fixed size, titled, with
# the login page of the game service in it, and the player cannot resize or
# maximize it.
set -u
# shellcheck source=harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
it_setup

T=$IT_TMP
"$XWATCH" root >"$T/root.json"
it_bind root "$T/root.json"
it_check "the test screen has exactly one monitor (the centring checks assume it)" \
    'len(root["monitors"]) == 1' 'root'

it_watch_start "$T/map.json" --settle-ms 1500 --timeout-ms 60000
it_start_program
it_watch_wait
printf '{"pid": %d}\n' "$IT_PROG_PID" >"$T/run.json"
it_bind map "$T/map.json"
it_bind run "$T/run.json"

it_check "a window of the program is mapped" 'map["ok"]' 'map'
it_check "it belongs to the started process and has the application's WM_CLASS" \
    'map["pid"] == run["pid"] and map["wm_class"][0] == "qelt.korvessa.example"' \
    '(map.get("pid"), map.get("wm_class"), run["pid"])'
it_check "inner size at first map is 600x430" \
    '(map["client_w"], map["client_h"]) == (600, 430)' '(map["client_w"], map["client_h"])'

# Where the frame is when the window first becomes visible, against the centre
# of the monitor computed from the frame's own outer size.
CENTRE='(lambda m: (m["x"] + m["w"] // 2 - map["frame_outer_w"] // 2,
                    m["y"] + m["h"] // 2 - map["frame_outer_h"] // 2))(root["monitors"][0])'
it_check "the frame is at the centred position when first mapped" \
    "(map['frame_x'], map['frame_y']) == $CENTRE" \
    "{'frame_at_map': (map['frame_x'], map['frame_y'], map['frame_outer_w'], map['frame_outer_h']), 'centre': $CENTRE}"
it_check "the frame is not moved or resized after it is mapped" \
    'not map["frame_moved_after_map"] and not map["frame_resized_after_map"] and not map["unmapped_after_map"]' \
    'map["frame_configures"]'
it_check "the client keeps its size after it is mapped" 'not map["client_resized_after_map"]' \
    'map["client_configures"]'

WIN=$(it_json "$T/map.json" 'd["client"]')
"$XWATCH" props "$WIN" >"$T/props.json"
it_bind props "$T/props.json"
it_check "the title is exactly Velmoria" 'props["net_wm_name"] == "Velmoria"' 'props["net_wm_name"]'
it_check "size hints pin the size: min == max == 600x430" \
    'props["normal_hints"]["min"] == [600, 430] and props["normal_hints"]["max"] == [600, 430]' \
    'props["normal_hints"]'
it_check "the window manager offers neither maximize nor resize" \
    'not {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"} & set(props["allowed_actions"] or [])' \
    'props["allowed_actions"]'
it_check "the Motif hints leave out the maximize function" \
    'props["motif"] is not None and not props["motif"]["allows"]["maximize"]' 'props["motif"]'

# The login page has loaded in the view, and is what the window shows.
it_expect "the login page reports it has loaded" \
    it_wait_event 30 loaded /qelt/client/login.php
it_http /__state >"$T/state.json"
it_bind state "$T/state.json"
it_check "the login page was fetched with a plain GET" \
    'any(r["method"] == "GET" and r["path"] == "/qelt/client/login.php" for r in state["requests"])' \
    '[(r["method"], r["path"]) for r in state["requests"]]'

# Below the form the page is its background colour; look for it in the window.
read -r CX CY < <(it_json "$T/props.json" 'd["root_x"] + 300, d["root_y"] + 400' | tr -d '(),')
page_shown() {
    it_screenshot "$T/startup.png" >/dev/null &&
        [[ $(convert "$T/startup.png" -format "%[pixel:p{$CX,$CY}]" info:) == "srgb(29,43,54)" ]]
}
it_expect "the window shows the login page" it_poll 20 page_shown
cp "$T/startup.png" "$IT_ARTIFACTS/startup.png" 2>/dev/null

# Try to make it bigger the ways a player or their desktop would. Each attempt
# is followed by a round trip through the window manager (it handles requests
# in order), so "nothing happened" means the request was processed and refused.
wm_round_trip() {
    "$XWATCH" wm-state "$1" add _NET_WM_STATE_ABOVE
    it_poll 10 '[[ $("$XWATCH" props '"$1"') == *_NET_WM_STATE_ABOVE* ]]' || return 1
    "$XWATCH" wm-state "$1" remove _NET_WM_STATE_ABOVE
    it_poll 10 '[[ $("$XWATCH" props '"$1"') != *_NET_WM_STATE_ABOVE* ]]'
}
grow_state_message() { "$XWATCH" wm-state "$1" add _NET_WM_STATE_MAXIMIZED_VERT _NET_WM_STATE_MAXIMIZED_HORZ; }
grow_titlebar_double_click() {
    local x y
    # middle of the title bar: the top frame extent is its height
    read -r x y < <("$XWATCH" props "$1" | it_json - \
        'd["frame"]["x"] + d["frame"]["outer_w"] // 2, d["frame"]["y"] + d["frame_extents"][2] // 2' | tr -d '(),')
    xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
}
# openbox's stock theme and title layout (..IMC) put the maximize button 28 px
# left of the frame's right edge; the control below shows the click lands.
grow_maximize_button() {
    local x y
    read -r x y < <("$XWATCH" props "$1" | it_json - \
        'd["frame"]["x"] + d["frame"]["outer_w"] - 28, d["frame"]["y"] + d["frame_extents"][2] // 2' | tr -d '(),')
    xdotool mousemove "$x" "$y" click 1
}
grow_pager_moveresize() { "$XWATCH" wm-moveresize "$1" -1 -1 1000 800; }
grow_configure_request() { "$XWATCH" configure "$1" -1 -1 1000 800; }
GROW=(state_message titlebar_double_click maximize_button pager_moveresize configure_request)

for how in "${GROW[@]}"; do
    IT_CASE=$how
    "grow_$how" "$WIN"
    it_expect "window manager round trip" wm_round_trip "$WIN"
    "$XWATCH" props "$WIN" >"$T/after.json"
    it_bind after "$T/after.json"
    # Only size and state: asked for a size that does not fit where it is,
    # openbox first moves a window to keep it on screen, then applies the hints.
    it_check "still 600x430 and not maximized" \
        '(after["w"], after["h"]) == (600, 430)
         and not any("MAXIMIZED" in s for s in after["state"] or [])' \
        '(after["w"], after["h"], after["frame"], after["state"])'
done

# The same attempts on an ordinary resizable window do make it bigger; without
# this the checks above could pass because the attempt never reached the WM.
"$XWATCH" dummy --geometry 300x200+20+20 >"$T/dummy.json" &
DUMMY_PID=$!
IT_PIDS+=("$DUMMY_PID")
it_poll 10 '[[ -s $T/dummy.json ]]' || it_die "the control window did not appear"
DUMMY=$(it_json "$T/dummy.json" 'd["id"]')
for how in "${GROW[@]}"; do
    IT_CASE="control $how"
    "grow_$how" "$DUMMY"
    it_expect "window manager round trip" wm_round_trip "$DUMMY"
    "$XWATCH" props "$DUMMY" >"$T/ctl.json"
    it_bind ctl "$T/ctl.json"
    it_check "a resizable window grows" 'ctl["w"] > 300 and ctl["h"] > 200' '(ctl["w"], ctl["h"], ctl["state"])'
    # put it back for the next attempt
    "$XWATCH" wm-state "$DUMMY" remove _NET_WM_STATE_MAXIMIZED_VERT _NET_WM_STATE_MAXIMIZED_HORZ
    "$XWATCH" wm-moveresize "$DUMMY" 20 20 300 200
    wm_round_trip "$DUMMY"
done
IT_CASE=

it_finish
