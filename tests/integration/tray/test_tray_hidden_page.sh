#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317,SC2119 # deferred conditions; functions called by name
# The game goes on while its window is in the tray: with the window withdrawn the
# page's timers keep their pace (a 50 ms timer is not slowed to about once a
# second, as a browser does for a hidden tab) and its sound keeps playing. Back
# from the tray the window has the focus and the keys typed reach the page.
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=tray_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/tray_helpers.sh"
it_setup
T=$IT_TMP
LOGIN=/qelt/client/login.php
GAME=/qelt/client/game.php
HIDDEN_SECONDS=4 # how long the page is watched while hidden
SETTLE_SECONDS=1 # after hiding, before the watch starts: time for the page to learn it is hidden
TYPED=qwer       # typed once the window is back (no key the program or the page acts on)

# The service's clock (the one its events are stamped with).
service_now() { it_http /__state | it_json - 'd["now_mono"]'; }

# ticks DOC SINCE [UNTIL] : the document's ticks stamped in (SINCE, UNTIL], as JSON
ticks() {
    it_http /__state | "$IT_PY" -c '
import json, sys
d = json.load(sys.stdin)
doc, since = sys.argv[1], float(sys.argv[2])
until = float(sys.argv[3]) if len(sys.argv) > 3 else float("inf")
print(json.dumps([dict(e["detail"], t=e["t_mono"]) for e in d["events"]
                  if e["name"] == "tick" and e["detail"].get("doc") == doc and since < e["t_mono"] <= until]))
' "$@"
}

# keys DOC : the key names the document reported, in order, as one string
keys() {
    it_http /__state | "$IT_PY" -c '
import json, sys
d = json.load(sys.stdin)
print("".join(e["detail"].get("key", "?") for e in d["events"]
              if e["name"] == "keydown" and e["page"] == sys.argv[2] and e["detail"].get("doc") == sys.argv[1]))
' "$1" "$GAME"
}

tray_start_watcher
it_watch_start "$T/map.json" --settle-ms 0 --timeout-ms 60000
it_start_program
it_watch_wait
WIN=$(it_json "$T/map.json" 'd["client"]') || it_die "the program's window did not appear"

IT_CASE="game page"
it_expect "the item registers with the watcher" tray_wait_registration 20
it_expect "the login page has loaded" it_wait_event 30 loaded "$LOGIN"
it_expect "the form is sent" it_sign_in "$WIN"
it_expect "the game page has loaded" it_wait_event 30 loaded "$GAME"
it_expect "its tone plays" it_wait_event 30 audio-playing "$GAME"
DOC=$(it_http /__state | it_json - '[e["detail"]["doc"] for e in d["events"] if e["name"] == "loaded" and e["page"] == "'"$GAME"'"][-1]') ||
    it_die "no document id for the game page"
it_expect "the game window is maximized" \
    it_poll 20 '[[ $("$XWATCH" props "$WIN") == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]'
it_expect "the program is idle" it_ping "$WIN"

IT_CASE="hidden"
it_expect "closing the window and declining the confirmation" tray_decline_close "$WIN"
it_expect "sends the window to the tray (withdrawn)" it_poll 10 'tray_window_hidden "$WIN"'
FROM=$(awk -v t="$(service_now)" -v s="$SETTLE_SECONDS" 'BEGIN { printf "%.3f", t + s }')
UNTIL=$(awk -v t="$FROM" -v s="$HIDDEN_SECONDS" 'BEGIN { printf "%.3f", t + s }')
# watched until a tick stamped after the end of the span has come in (or it is clearly overdue)
it_poll $((SETTLE_SECONDS + HIDDEN_SECONDS + 10)) \
    '[[ $(ticks "$DOC" "$UNTIL" | it_json - "len(d)") != 0 ]]'
it_expect "the window stayed in the tray all along" tray_window_hidden "$WIN"
ticks "$DOC" "$FROM" "$UNTIL" >"$T/hidden.json"
it_bind hidden "$T/hidden.json"
it_check "the page knows it is hidden (so what follows is its pace while hidden)" \
    'hidden and all(h.get("visibility") == "hidden" for h in hidden)' \
    '[h.get("visibility") for h in hidden]'
it_check "the page kept ticking, once a second, from the same document" \
    'len(hidden) >= 3 and [h["n"] for h in hidden] == [str(int(hidden[0]["n"]) + i) for i in range(len(hidden))]' \
    '[(h["n"], round(h["t"], 2)) for h in hidden]'
# 20 a second at full pace; about 1 a second for a page whose timers are throttled
it_check "its 50 ms timer kept firing at least 8 times a second" \
    'len(hidden) >= 2 and (int(hidden[-1]["fast"]) - int(hidden[0]["fast"])) / (hidden[-1]["t"] - hidden[0]["t"]) >= 8' \
    '[(h["fast"], round(h["t"], 2)) for h in hidden]'
it_check "its tone was playing at every tick (not paused)" \
    'hidden and all(h.get("audio_paused") == "false" for h in hidden)' \
    '[h.get("audio_paused") for h in hidden]'
it_check "and moved on with the clock (at least half a second of sound a second)" \
    'len(hidden) >= 2 and (float(hidden[-1]["audio_played"]) - float(hidden[0]["audio_played"])) / (hidden[-1]["t"] - hidden[0]["t"]) >= 0.5' \
    '[(h.get("audio_time"), h.get("audio_played"), round(h["t"], 2)) for h in hidden]'
it_log "while hidden:" "$(it_json "$T/hidden.json" '("%d ticks over %.1f s; 50 ms timer %.1f/s; sound %.2f s/s" % (
    len(d), d[-1]["t"] - d[0]["t"], (int(d[-1]["fast"]) - int(d[0]["fast"])) / (d[-1]["t"] - d[0]["t"]),
    (float(d[-1]["audio_played"]) - float(d[0]["audio_played"])) / (d[-1]["t"] - d[0]["t"])))' 2>/dev/null)"

IT_CASE="back from the tray"
it_expect "Activate (a left click) on the icon is accepted" tray_click Activate
it_expect "brings the window back" it_poll 10 'tray_window_shown "$WIN"'
it_expect "in front, with the focus" it_poll 10 'tray_window_active "$WIN"'
it_expect "the program is idle" it_ping "$WIN"
KEYS_BEFORE=$(keys "$DOC")
xdotool type --delay 60 "$TYPED"
it_expect "the keys typed reach the page, in order" it_poll 15 '[[ $(keys "$DOC") == "$KEYS_BEFORE$TYPED" ]]'
[[ $(keys "$DOC") == "$KEYS_BEFORE$TYPED" ]] ||
    it_log "the page reported '$(keys "$DOC")' (before typing: '$KEYS_BEFORE')"
it_http /__state >"$T/state.json"
it_bind state "$T/state.json"
it_check "the same document: the page was not reloaded" \
    'sum(e["name"] == "loaded" and e["page"] == "'"$GAME"'" for e in state["events"]) == 1' \
    '[(e["name"], e["page"]) for e in state["events"] if e["name"] == "loaded"]'
IT_CASE=

it_finish
