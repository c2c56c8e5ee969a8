#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# Ctrl+R and F5 on the game page reload it: the stand-in service gets the page again and a new
# document loads. A page that takes the keys itself (prevents their default) keeps them.
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
it_setup
T=$IT_TMP
LOGIN=/qelt/client/login.php
GAME=/qelt/client/game.php

game_requests() {
    it_http /__state | it_json - 'len([r for r in d["requests"] if r["method"] == "GET" and r["path"].startswith("'$GAME'")])'
}
loaded_docs() {
    it_http /__state | it_json - 'len({e["detail"].get("doc") for e in d["events"] if e["name"] == "loaded" and e["page"] == "'$GAME'"})'
}
count_events() {
    it_http /__state | it_json - 'len([e for e in d["events"] if e["name"] == "'"$1"'"])'
}
settle() { it_ping "$WIN" && it_wm_round_trip "$WIN" && it_ping "$WIN"; }

# Starts the program and signs in; the game page's query is $1.
to_game_page() {
    it_reset_service
    it_http "/__config?game_query=$1" >/dev/null
    it_watch_start "$T/map.json" --settle-ms 0 --timeout-ms 60000
    it_start_program
    it_watch_wait
    WIN=$(it_json "$T/map.json" 'd["client"]') || it_die "the program's window did not appear"
    it_wait_event 30 loaded "$LOGIN" || it_die "the login page did not load"
    it_sign_in "$WIN" || it_die "could not sign in"
    it_wait_event 30 loaded "$GAME" || it_die "the game page did not load"
    settle || it_die "the program did not answer"
    it_activate "$WIN" || it_die "the window did not get the focus"
}

stop_program() {
    it_stop_pid "$IT_PROG_PID"
    IT_PROG_PID=
    local k
    for k in $(it_program_leftovers); do kill -KILL "$k" 2>/dev/null; done
}

IT_CASE="reload keys"
to_game_page is_client%3D1%26domain%3Ds8
for key in ctrl+r F5 ctrl+shift+r; do
    requests=$(game_requests)
    docs=$(loaded_docs)
    xdotool key "$key"
    it_expect "$key: the service gets the game page again" it_poll 30 '(( $(game_requests) > requests ))'
    it_expect "$key: a new document of it loads" it_poll 30 '(( $(loaded_docs) > docs ))'
    settle
done
stop_program

IT_CASE="page keeps the keys"
to_game_page is_client%3D1%26domain%3Ds8%26hold_reload%3D1
requests=$(game_requests)
for key in ctrl+r F5; do
    held=$(count_events reload-held)
    xdotool key "$key"
    it_expect "$key reaches the page, which takes it" it_poll 30 '(( $(count_events reload-held) > held ))'
done
it_expect "the program and the window manager have caught up" settle
it_expect "no reload: the service did not get the page again" test "$(game_requests)" = "$requests"
stop_program
IT_CASE=

it_finish
