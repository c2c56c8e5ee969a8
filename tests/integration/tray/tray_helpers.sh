# Helpers for the tray tests; sourced after ../harness.sh.
# shellcheck shell=bash disable=SC2016
#
# Inputs (environment): SNIWATCH, the panel-side helper built next to the tests.

[[ -x ${SNIWATCH:-} ]] || it_die "SNIWATCH is not set to the sniwatch helper"

TRAY_CONFIRM_TITLE=请确认
TRAY_SERVICE=
TRAY_MENU_PATH=

# A sound server of the run's own: PulseAudio with one null sink (no hardware), reached by
# everything started from here on through PULSE_SERVER. A recorder keeps what the sink plays, at
# 8 kHz mono, in $IT_TMP/sink.raw (in 20 ms blocks, so it lags the sink by little).
TRAY_SINK=velmoria_it
tray_start_sound_server() {
    local tool
    for tool in pulseaudio pactl parec; do
        command -v "$tool" >/dev/null ||
            it_die "$tool is not installed (Debian packages pulseaudio, pulseaudio-utils)"
    done
    unset PULSE_SINK PULSE_CLIENTCONFIG PULSE_COOKIE
    export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
    export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
    pulseaudio --daemonize=no -n --use-pid-file=no --exit-idle-time=-1 --disable-shm \
        --realtime=no --high-priority=no --log-target=stderr \
        -L "module-native-protocol-unix auth-anonymous=1" -L "module-null-sink sink_name=$TRAY_SINK" \
        >"$IT_TMP/pulseaudio.log" 2>&1 &
    IT_PIDS+=("$!")
    it_poll 10 'pactl info >/dev/null 2>&1' ||
        it_die "the sound server did not start: $(tail -5 "$IT_TMP/pulseaudio.log")"
    parec -d "$TRAY_SINK.monitor" --raw --format=s16le --rate=8000 --channels=1 --latency-msec=20 \
        >"$IT_TMP/sink.raw" 2>>"$IT_TMP/pulseaudio.log" &
    IT_PIDS+=("$!")
    it_poll 10 '[[ -s $IT_TMP/sink.raw ]]' || it_die "nothing is recorded from the sink"
}

# The program's playback streams (the sink inputs of its process tree) as pactl reports them, as
# a JSON list
tray_program_streams() {
    local streams
    streams=$(pactl -f json list sink-inputs) || return 1
    # shellcheck disable=SC2046 # one pid a word
    "$IT_PY" -c '
import json, sys
pids = set(sys.argv[2:])
print(json.dumps([s for s in json.loads(sys.argv[1]) if s["properties"].get("application.process.id") in pids]))
' "$streams" "$IT_PROG_PID" $(it_descendants "$IT_PROG_PID")
}

# tray_sink_is loud|silent : what the sink played in its last quarter second: the test page's
# tone (peaks of about a third of full scale), or nothing (every sample under 1 % of full scale)
tray_sink_is() {
    "$IT_PY" - "$IT_TMP/sink.raw" "$1" <<'EOF'
import array, os, sys
span = 8000 // 4 * 2  # bytes: a quarter second of 8 kHz 16-bit mono
with open(sys.argv[1], 'rb') as f:
    end = os.fstat(f.fileno()).st_size // 2 * 2
    if end < span:
        sys.exit(1)
    f.seek(end - span)
    peak = max(map(abs, array.array('h', f.read(span))))
sys.exit(0 if (peak >= 4000 if sys.argv[2] == 'loud' else peak < 328) else 1)
EOF
}

# Puts a watcher on the test bus (TRAY_WATCHER_PID). Registrations are appended to
# $IT_TMP/registrations.log, one line each. "tray_start_watcher no" starts one that reports no
# panel (host) showing the icons.
tray_start_watcher() {
    rm -f "$IT_TMP/watcher.ready"
    "$SNIWATCH" watcher --log "$IT_TMP/registrations.log" --ready-file "$IT_TMP/watcher.ready" \
        --host "${1:-yes}" >>"$IT_TMP/watcher.out" 2>&1 &
    TRAY_WATCHER_PID=$!
    IT_PIDS+=("$TRAY_WATCHER_PID")
    it_poll 10 '[[ -e $IT_TMP/watcher.ready ]]' ||
        it_die "the watcher did not get its bus name: $(cat "$IT_TMP/watcher.out")"
}

# tray_wait_registration SECONDS : true once an item has registered; sets TRAY_SERVICE (the name
# it registered under) and TRAY_MENU_PATH (its Menu property)
tray_wait_registration() {
    it_poll "$1" '[[ -s $IT_TMP/registrations.log ]]' || return 1
    TRAY_SERVICE=$(head -1 "$IT_TMP/registrations.log" | it_json - 'd["service"]')
    TRAY_MENU_PATH=$("$SNIWATCH" props "$TRAY_SERVICE" | it_json - 'd["Menu"]')
}

# The menu as the panel reads it: tray_layout >FILE
tray_layout() {
    [[ -n $TRAY_SERVICE ]] || return 1
    "$SNIWATCH" layout "$TRAY_SERVICE" "$TRAY_MENU_PATH"
}

# tray_menu_id LABEL : the menu id of the entry labelled LABEL
tray_menu_id() {
    tray_layout | it_json - "[c['id'] for c in d['root']['children'] if c['props'].get('label') == '$1'][0]"
}

# tray_pick LABEL : picks the entry as the player does in the panel's menu
tray_pick() {
    local id
    id=$(tray_menu_id "$1") || return 1
    "$SNIWATCH" event "$TRAY_SERVICE" "$TRAY_MENU_PATH" "$id"
}

# tray_toggle_state LABEL : the entry's toggle-state (or "none")
tray_toggle_state() {
    tray_layout | it_json - "[c['props'].get('toggle-state', 'none') for c in d['root']['children'] if c['props'].get('label') == '$1'][0]"
}

# tray_click Activate|SecondaryActivate|ContextMenu : a click on the icon in the panel
tray_click() {
    [[ -n $TRAY_SERVICE ]] || return 1
    "$SNIWATCH" call "$TRAY_SERVICE" "$1" 100 1000
}

# The program's close confirmation, if it is on screen.
tray_close_box() {
    local w
    for w in $("$XWATCH" find --pid "$IT_PROG_PID" | it_json - '" ".join(d)'); do
        if [[ $("$XWATCH" props "$w" | it_json - 'd["net_wm_name"]') == "$TRAY_CONFIRM_TITLE" ]]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

# tray_decline_close WIN : closes the window as its close button does and answers the
# confirmation with Escape; true once the box is gone
tray_decline_close() {
    local box=
    "$XWATCH" wm-close "$1" || return 1
    it_poll 20 'box=$(tray_close_box)' || return 1
    it_poll 10 '[[ $("$XWATCH" props "$box") == *"\"active\":true"* ]]' || {
        xdotool windowactivate "$box"
        it_poll 10 '[[ $("$XWATCH" props "$box") == *"\"active\":true"* ]]'
    } || return 1
    xdotool key Escape
    it_poll 20 '! tray_close_box >/dev/null'
}

# Where the window is, as the X server and the window manager see it.
tray_window_hidden() { # withdrawn: unmapped, and no longer one of the manager's clients
    "$XWATCH" props "$1" | it_json - 'd["map_state"]' | grep -qx unmapped &&
        "$XWATCH" root | it_json - "'$1' not in d['clients']" | grep -qx True
}
tray_window_minimized() { # iconified: still a client, in the hidden state
    "$XWATCH" root | it_json - "'$1' in d['clients']" | grep -qx True &&
        "$XWATCH" props "$1" | it_json - '"_NET_WM_STATE_HIDDEN" in (d["state"] or [])' | grep -qx True
}
tray_window_shown() { # viewable and not iconified
    "$XWATCH" props "$1" |
        it_json - 'd["map_state"] == "viewable" and "_NET_WM_STATE_HIDDEN" not in (d["state"] or [])' |
        grep -qx True
}
tray_window_active() {
    [[ $("$XWATCH" props "$1") == *"\"active\":true"* ]]
}

# A round trip through the window manager: every request made before it has been handled when it
# returns (it handles them in order). Needs a window of its own: tray_start_round_trip_window.
tray_start_round_trip_window() {
    "$XWATCH" dummy --geometry 120x80+1100+20 >"$IT_TMP/dummy.json" &
    IT_PIDS+=("$!")
    it_poll 10 '[[ -s $IT_TMP/dummy.json ]]' || it_die "the round-trip window did not appear"
    TRAY_DUMMY=$(it_json "$IT_TMP/dummy.json" 'd["id"]')
}
tray_wm_round_trip() {
    "$XWATCH" wm-state "$TRAY_DUMMY" toggle _NET_WM_STATE_ABOVE
    it_poll 10 '[[ $("$XWATCH" props "$TRAY_DUMMY") == *_NET_WM_STATE_ABOVE* ]]' || return 1
    "$XWATCH" wm-state "$TRAY_DUMMY" toggle _NET_WM_STATE_ABOVE
    it_poll 10 '[[ $("$XWATCH" props "$TRAY_DUMMY") != *_NET_WM_STATE_ABOVE* ]]'
}
