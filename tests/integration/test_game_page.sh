#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317,SC2119 # deferred conditions; functions called by name
# The login page and the game page.
#  - On the login page a right-click opens no menu: the page holds a listener
#    that cancels it. (The game page keeps the menu, which shows the check can
#    see one.)
#  - Before the game page the program holds no system-wide keys.
#  - Signing in leads to the game page; the window is then maximized, can be
#    resized and maximized, and carries the realm's title; F11 toggles full
#    screen and Escape leaves it (also after F11 is let go before Shift), and
#    other programs can no longer take them.
#  - With F11 taken by another program, the program goes on without its keys,
#    and takes them at the next game page load once the key is free.
#  - The realm in the title comes from the first "domain", and the title is
#    written once; without a realm the title stays as it was, and the keys
#    still work.
set -u
# shellcheck source=harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
it_setup
T=$IT_TMP
LOGIN=/qelt/client/login.php
GAME=/qelt/client/game.php
TIPS=' - Korvessa游戏   |   小提示：1.F11键进入全屏/Esc键取消全屏.  2.按Ctrl+R键刷新游戏.'

# ---------------------------------------------------------------------------
# helpers

start_on_login_page() {
    it_reset_service
    [[ -n ${1:-} ]] && it_http "/__config?game_query=$1" >/dev/null
    it_watch_start "$T/map.json" --settle-ms 0 --timeout-ms 60000
    it_start_program
    it_watch_wait
    WIN=$(it_json "$T/map.json" 'd["client"]') || it_die "the program's window did not appear"
    it_expect "the login page has loaded" it_wait_event 30 loaded "$LOGIN"
    # and the program has had the load's notifications
    it_expect "the program and the window manager have caught up" settle
}

# events of one name as JSON (list of details), optionally on one page
events() {
    it_http /__state | "$IT_PY" -c '
import json, sys
d = json.load(sys.stdin)
print(json.dumps([e["detail"] for e in d["events"]
                  if e["name"] == sys.argv[1] and (len(sys.argv) < 3 or e["page"] == sys.argv[2])]))
' "$@"
}
count_events() { events "$@" | it_json - 'len(d)'; }

props() { "$XWATCH" props "$WIN"; }
has_state() { [[ $(props) == *"\"state\":["*"$1"* ]]; }
# the state atoms in a stable order, for before/after comparisons
states() { props | it_json - 'sorted(d["state"] or [])'; }
maximized() { has_state _NET_WM_STATE_MAXIMIZED_VERT && has_state _NET_WM_STATE_MAXIMIZED_HORZ; }
full_screen() { has_state _NET_WM_STATE_FULLSCREEN; }
title_is() { [[ $(props | it_json - 'd["net_wm_name"]') == "$1" ]]; }

# Another X client tries to take the key: true when it could (nobody holds it).
key_free() { "$XWATCH" grab-key "$1" >/dev/null; }

# Everything sent so far has reached the program, it has acted on it, and the
# window manager has carried out what it asked for.
settle() { it_ping "$WIN" && it_wm_round_trip "$WIN" && it_ping "$WIN"; }

press() { xdotool key "$1"; }

mapped_popups() { "$XWATCH" popups | it_json - '" ".join(sorted(p["id"] for p in d))'; }
menu_opened() { [[ $(mapped_popups) != "$POPUPS_BEFORE" ]]; }
# Escape closes a menu (it has the keyboard); a click outside does too
close_menu() {
    menu_opened || return 0
    press Escape
    it_poll 10 '! menu_opened' && return 0
    xdotool mousemove 5 5 click 1
    it_poll 10 '! menu_opened' || it_log "the menu did not close"
}
# a right-click in the middle of the page's upper half
right_click() {
    local x y
    read -r x y < <(props | it_json - 'd["root_x"] + d["w"] // 2, d["root_y"] + d["h"] // 4' | tr -d '(),')
    xdotool mousemove "$x" "$y" click 3
}

# the game page's reload link fills its bottom-right 240x120 corner
click_reload_link() {
    local x y
    read -r x y < <(props | it_json - 'd["root_x"] + d["w"] - 120, d["root_y"] + d["h"] - 60' | tr -d '(),')
    xdotool mousemove "$x" "$y" click 1
}

stop_program() {
    it_stop_pid "$IT_PROG_PID"
    IT_PROG_PID=
    local k
    for k in $(it_program_leftovers); do kill -KILL "$k" 2>/dev/null; done
}

# ---------------------------------------------------------------------------
IT_CASE="login page"
start_on_login_page

POPUPS_BEFORE=$(mapped_popups)
right_click
it_expect "the right-click reached the page" it_poll 20 '(( $(count_events contextmenu "$LOGIN") == 1 ))'
events contextmenu "$LOGIN" >"$T/ctx.json"
it_bind ctx "$T/ctx.json"
it_check "it was cancelled, by a listener on window" \
    'ctx[0]["prevented"] == "true" and ctx[0]["window_listener"] == "true"' 'ctx'
settle && settle
it_expect "no menu opened" eval '! it_poll 2 menu_opened'
close_menu

for key in F11 Escape; do
    it_expect "another program can take $key (the program holds no keys yet)" key_free "$key"
done

IT_CASE="sign in"
it_expect "the form is sent" it_sign_in "$WIN"
it_expect "the service got the sign-in" it_poll 20 '[[ $(events login-submitted) == *"\"user\": \"tester\""* ]]'
it_expect "the game page has loaded" it_wait_event 30 loaded "$GAME"
it_expect "the window is maximized" it_poll 20 maximized
TITLE_S8="双线8服 - Velmoria$TIPS"
it_expect "the program and the window manager have caught up" settle
props >"$T/game.json"
it_bind game "$T/game.json"
it_check "the title is exactly the realm's" "game['net_wm_name'] == '''$TITLE_S8'''" 'game["net_wm_name"]'
it_check "the window manager offers resize and maximize" \
    '{"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"} <= set(game["allowed_actions"] or [])' \
    'game["allowed_actions"]'
it_check "the size hints no longer pin the size" \
    'game["normal_hints"] is None or game["normal_hints"]["max"] is None or game["normal_hints"]["max"] != game["normal_hints"]["min"]' \
    'game["normal_hints"]'
it_check "maximized, not full screen" \
    '{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= set(game["state"] or []) and "_NET_WM_STATE_FULLSCREEN" not in game["state"]' \
    'game["state"]'
for key in F11 Escape; do
    it_expect "another program cannot take $key any more" eval '! key_free '"$key"
done

IT_CASE="game page menu"
POPUPS_BEFORE=$(mapped_popups)
right_click
it_expect "the right-click reached the page" it_poll 20 '(( $(count_events contextmenu "$GAME") == 1 ))'
events contextmenu "$GAME" >"$T/ctx.json"
it_check "nothing cancelled it" 'ctx[0]["prevented"] == "false" and ctx[0]["window_listener"] == "false"' 'ctx'
it_expect "the page's menu opened (so the check above can see one)" it_poll 20 menu_opened
close_menu

IT_CASE="keys"
press F11
it_expect "F11 puts the window in full screen" it_poll 10 full_screen
press F11
it_expect "F11 again takes it out" it_poll 10 '! full_screen'
it_expect "  still maximized" maximized
press F11
it_expect "F11 once more: full screen" it_poll 10 full_screen
press Escape
it_expect "Escape takes it out" it_poll 10 '! full_screen'
it_expect "the program and the window manager have caught up" settle
BEFORE=$(states)
press Escape
it_expect "the program and the window manager have caught up" settle
it_expect "Escape outside full screen changes nothing" test "$(states)" = "$BEFORE"
press F11
it_expect "  and F11 after it still enters full screen" it_poll 10 full_screen
press Escape
it_expect "  and Escape leaves it" it_poll 10 '! full_screen'
# F11 let go while Shift is still down is still a release: the next F11 is a new press
xdotool keydown F11 keydown shift keyup F11 keyup shift
it_expect "F11 let go under Shift: full screen" it_poll 10 full_screen
press F11
it_expect "  and the next F11 takes it out" it_poll 10 '! full_screen'
stop_program

# ---------------------------------------------------------------------------
# F11 held by another program when the game page comes. Two realms this time:
# the first one names the title, and only once (the reload at the end runs
# the title code again, as the keys were missing).
IT_CASE="keys taken"
"$XWATCH" grab-key F11 --hold >"$T/holder.out" &
HOLDER=$!
IT_PIDS+=("$HOLDER")
if ! it_poll 10 '[[ -s $T/holder.out ]]' || [[ $(head -1 "$T/holder.out") != *'"grabbed":true'* ]]; then
    it_die "the helper could not take F11: $(cat "$T/holder.out")"
fi

TITLE_S3="双线3服 - Velmoria$TIPS"
start_on_login_page is_client%3D1%26domain%3Ds3%26domain%3Ds4
it_expect "the form is sent" it_sign_in "$WIN"
it_expect "the game page has loaded" it_wait_event 30 loaded "$GAME"
it_expect "the program goes on: the window is maximized" it_poll 20 maximized
it_expect "the program and the window manager have caught up" settle
it_expect "the program is running" it_alive "$IT_PROG_PID"
it_expect "the title names the first realm" title_is "$TITLE_S3"
it_expect "it holds none of its keys: Escape is free" key_free Escape
press F11
it_expect "F11 goes to the program holding it" it_poll 10 '[[ $(grep -c "\"press\"" "$T/holder.out") == 1 ]]'
it_expect "the program and the window manager have caught up" settle
it_expect "and does nothing to the window" eval '! full_screen'

it_stop_pid "$HOLDER"
it_expect "once let go, F11 is free (the program does not take it by itself)" it_poll 5 'key_free F11'
LOADS=$(count_events loaded "$GAME")
click_reload_link
it_expect "the game page loads again" it_poll 30 "(( \$(count_events loaded $GAME) > $LOADS ))"
it_expect "the program and the window manager have caught up" settle
press F11
it_expect "after the reload F11 works: full screen" it_poll 10 full_screen
press Escape
it_expect "and Escape takes it out" it_poll 10 '! full_screen'
it_expect "now the program holds F11" eval '! key_free F11'
it_expect "the title is written once: the same after the reload" title_is "$TITLE_S3"
stop_program

# ---------------------------------------------------------------------------
IT_CASE="no realm"
start_on_login_page is_client%3D1
it_expect "the form is sent" it_sign_in "$WIN"
it_expect "the game page has loaded" it_wait_event 30 loaded "$GAME"
it_expect "the window is maximized" it_poll 20 maximized
it_expect "the program and the window manager have caught up" settle
it_expect "the title stays as it was" title_is Velmoria
press F11
it_expect "F11 works" it_poll 10 full_screen
press Escape
it_expect "Escape takes it out" it_poll 10 '! full_screen'
stop_program
IT_CASE=

it_finish
