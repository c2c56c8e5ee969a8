#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317,SC2119 # deferred conditions; functions called by name
# The tray icon on a desktop with a panel: the item registers with the watcher,
# carries the program's name and window icon, offers the five-entry menu, and
# each entry and each click on the icon does its job; 静音模式 is heard at the
# sound server, on the game page's tone. One run of the program; 退出 comes last.
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=tray_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/tray_helpers.sh"
it_setup
T=$IT_TMP
LOGIN=/qelt/client/login.php
GAME=/qelt/client/game.php

# streams_check MESSAGE EXPR : waits (up to 10 s) for the program's streams at the sound server
# to match the Python expression EXPR over `streams`, then checks it
streams_check() {
    local expr=$2
    it_poll 10 'tray_program_streams >"$T/streams.json" &&
        [[ $(it_json "$T/streams.json" "(lambda streams: bool($expr))(d)") == True ]]'
    it_bind streams "$T/streams.json"
    it_check "$1" "$expr" '[(s["index"], s["mute"], s["corked"], s["volume"], s["properties"]) for s in streams]'
}

# The desktop's default browser: writes each address it is asked to open to a file.
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$T/browser.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$T/browser.log"
EOF
chmod +x "$T/browser.sh"
cat >"$XDG_DATA_HOME/applications/it-browser.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Test browser
Exec=$T/browser.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
EOF
cat >"$XDG_CONFIG_HOME/mimeapps.list" <<EOF
[Default Applications]
x-scheme-handler/http=it-browser.desktop
x-scheme-handler/https=it-browser.desktop
EOF

tray_start_round_trip_window
tray_start_sound_server
tray_start_watcher
it_watch_start "$T/map.json" --settle-ms 0 --timeout-ms 60000
it_start_program
it_watch_wait
WIN=$(it_json "$T/map.json" 'd["client"]') || it_die "the program's window did not appear"

IT_CASE=registration
it_expect "the item registers with the watcher" tray_wait_registration 20
printf '{"service": "%s", "pid": %d}\n' "$TRAY_SERVICE" "$IT_PROG_PID" >"$T/run.json"
it_bind run "$T/run.json"
it_check "under a bus name of its own, org.kde.StatusNotifierItem-<pid>-<n>" \
    '__import__("re").fullmatch(r"org\.kde\.StatusNotifierItem-%d-[1-9][0-9]*" % run["pid"], run["service"])' \
    'run'
it_expect "it registers once" test "$(wc -l <"$T/registrations.log")" = 1

IT_CASE=properties
"$SNIWATCH" props "$TRAY_SERVICE" >"$T/props.json"
it_bind props "$T/props.json"
"$IT_PY" - "$IT_REPO/resources/icons/window-icon.rgba" >"$T/icon.json" <<'EOF'
import json, sys
rgba = open(sys.argv[1], 'rb').read()
argb = b''.join(rgba[i + 3:i + 4] + rgba[i:i + 3] for i in range(0, len(rgba), 4))
print(json.dumps({'argb': argb.hex(), 'size': len(rgba)}))
EOF
it_bind icon "$T/icon.json"
it_check "an active application item" \
    'props["Category"] == "ApplicationStatus" and props["Status"] == "Active"' \
    '(props.get("Category"), props.get("Status"))'
it_check "the tooltip's title is Velmoria" 'props["ToolTip"][2] == "Velmoria"' 'props.get("ToolTip")'
it_check "the window icon (32x32 RGBA) is there to compare against" 'icon["size"] == 32 * 32 * 4' \
    'icon["size"]'
it_check "the icon is one 32x32 pixmap: the window icon in ARGB, network byte order" \
    '[p[:2] for p in props["IconPixmap"]] == [[32, 32]] and props["IconPixmap"][0][2] == icon["argb"]' \
    '[(p[0], p[1], p[2][:48]) for p in props["IconPixmap"]], icon["argb"][:48]'
it_check "a left click is the item's own (not a menu-only item), and it has a menu" \
    'props["ItemIsMenu"] is False and props["Menu"] not in ("", "/")' \
    '(props.get("ItemIsMenu"), props.get("Menu"))'

IT_CASE=menu
tray_layout >"$T/layout.json"
it_bind layout "$T/layout.json"
ENTRIES='layout["root"]["children"]'
it_check "exactly the five entries, in order" \
    "[c['props'].get('label') for c in $ENTRIES] == ['游戏官网', '全屏模式', '静音模式', '刷新', '退出']" \
    "[c['props'].get('label') for c in $ENTRIES]"
it_check "all plain visible enabled entries without submenus" \
    "all(c['props'].get('enabled', True) is True and c['props'].get('visible', True) is True
         and c['props'].get('type', 'standard') == 'standard' and not c['children'] for c in $ENTRIES)" \
    "$ENTRIES"
it_check "only 静音模式 is a check entry, unchecked" \
    "{c['props']['label']: (c['props'].get('toggle-type'), c['props'].get('toggle-state')) for c in $ENTRIES
        if 'toggle-type' in c['props'] or 'toggle-state' in c['props']} == {'静音模式': ('checkmark', 0)}" \
    "$ENTRIES"

it_expect "the login page has loaded" it_wait_event 30 loaded "$LOGIN"

IT_CASE=game_page
it_expect "the form is sent" it_sign_in "$WIN"
it_expect "the game page has loaded" it_wait_event 30 loaded "$GAME"
it_expect "its tone plays" it_wait_event 30 audio-playing "$GAME"

IT_CASE=mute
streams_check "the program plays one stream at the sound server, not muted" \
    'len(streams) == 1 and streams[0]["mute"] is False and streams[0]["corked"] is False'
STREAM=$(it_json "$T/streams.json" 'd[0]["index"]' 2>/dev/null)
it_expect "the tone is heard at the sink" it_poll 10 'tray_sink_is loud'
# after each pick: the entry's mark, the stream's mute flag, what the sink plays
for step in "1 True silent nothing" "0 False loud the tone again"; do
    read -r mark muted heard what <<<"$step"
    it_expect "picking 静音模式 is accepted" tray_pick 静音模式
    it_expect "its mark turns to $mark" it_poll 10 '[[ $(tray_toggle_state 静音模式) == '"$mark"' ]]'
    streams_check "the same stream goes on playing, its mute flag $muted" \
        "[(s['index'], s['mute'], s['corked']) for s in streams] == [(${STREAM:-None}, $muted, False)]"
    it_expect "the sink plays $what" it_poll 10 "tray_sink_is $heard"
done

IT_CASE=refresh
it_reset_service
it_expect "picking 刷新 is accepted" tray_pick 刷新
it_expect "the game page loads again" it_wait_event 30 loaded "$GAME"
it_http /__state >"$T/state.json"
it_bind state "$T/state.json"
it_check "it was fetched again from the service" \
    'any(r["method"] == "GET" and r["path"].split("?")[0] == "'"$GAME"'" for r in state["requests"])' \
    '[(r["method"], r["path"]) for r in state["requests"]]'

IT_CASE=official_website
it_expect "picking 游戏官网 is accepted" tray_pick 游戏官网
it_expect "the default browser is asked to open something" it_poll 20 '[[ -s $T/browser.log ]]'
it_expect "the game's site, exactly" test "$(cat "$T/browser.log" 2>/dev/null)" = "$IT_ORIGIN/qelt/"

IT_CASE=icon_clicks
it_expect "the window is on screen" tray_window_shown "$WIN"
it_expect "closing the window and declining the confirmation" tray_decline_close "$WIN"
it_expect "sends the window to the tray (withdrawn, not minimized)" it_poll 10 'tray_window_hidden "$WIN"'
for how in ContextMenu SecondaryActivate; do
    it_expect "$how on the icon is accepted" tray_click "$how"
done
# the clicks have been handled once the item answers again; their requests once the manager has
# gone round
"$SNIWATCH" props "$TRAY_SERVICE" >/dev/null
it_expect "window manager round trip" tray_wm_round_trip
it_expect "a right or middle click leaves the window in the tray" tray_window_hidden "$WIN"
it_expect "Activate (a left click) on the icon is accepted" tray_click Activate
it_expect "brings the window back" it_poll 10 'tray_window_shown "$WIN"'
it_expect "in front, with the focus" it_poll 10 'tray_window_active "$WIN"'
xdotool windowminimize "$WIN"
it_expect "(the window is minimized)" it_poll 10 'tray_window_minimized "$WIN"'
it_expect "Activate on the icon of a minimized window is accepted" tray_click Activate
it_expect "restores the window: mapped and not iconic" it_poll 10 'tray_window_shown "$WIN"'
it_expect "...in front, with the focus" it_poll 10 'tray_window_active "$WIN"'
it_reset_service
xdotool key x
it_expect "...and a key pressed then reaches the page" it_wait_event 10 keydown "$GAME"

IT_CASE=quit
# Any window the program maps from here on (a confirmation box) shows up in new_windows.json.
rm -f "$T/new.ready"
"$XWATCH" first-map --pid "$IT_PROG_PID" --settle-ms 0 --timeout-ms 60000 \
    --ready-file "$T/new.ready" >"$T/new_windows.json" 2>/dev/null &
NEW_WATCH=$!
IT_PIDS+=("$NEW_WATCH")
it_poll 10 '[[ -e $T/new.ready ]]' || it_die "xwatch did not start"
it_expect "picking 退出 is accepted" tray_pick 退出
it_expect "the program exits" it_wait_exit 30
it_expect "with status 0" test "${IT_PROG_RC:-none}" = 0
it_stop_pid "$NEW_WATCH"
it_expect "without asking first (no window appeared)" \
    eval '! grep -q "\"ok\":true" "$T/new_windows.json"'
IT_CASE=

it_finish
