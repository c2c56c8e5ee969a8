#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317,SC2119 # deferred conditions; functions called by name
# On a desktop without a panel (no watcher, or a watcher with no panel behind it) the program
# runs without a tray icon, and
# declining the close confirmation minimizes the window rather than hiding it
# where nothing could bring it back. A panel that starts later gets the icon,
# and from then on the window goes to the tray; while the panel is gone (it
# restarts) the window is minimized again.
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=tray_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/tray_helpers.sh"
it_setup
T=$IT_TMP

IT_CASE="no panel"
it_watch_start "$T/map.json" --settle-ms 0 --timeout-ms 60000
it_start_program
it_watch_wait
WIN=$(it_json "$T/map.json" 'd["client"]') || it_die "the program's window did not appear"
it_expect "the login page has loaded" it_wait_event 30 loaded /qelt/client/login.php
it_expect "the program runs" it_alive "$IT_PROG_PID"
it_expect "its window is on screen" tray_window_shown "$WIN"
it_expect "closing the window and declining the confirmation" tray_decline_close "$WIN"
it_expect "minimizes the window (still a client of the manager, iconified)" \
    it_poll 10 'tray_window_minimized "$WIN"'
it_expect "and the program goes on" it_alive "$IT_PROG_PID"

IT_CASE="watcher without a panel"
tray_start_watcher no
it_expect "the item registers with the watcher" tray_wait_registration 20
it_expect "closing the window and declining the confirmation" tray_decline_close "$WIN"
it_expect "still minimizes the window: no panel shows the icon" \
    it_poll 10 'tray_window_minimized "$WIN"'
it_stop_pid "$TRAY_WATCHER_PID"

IT_CASE="panel starts later"
tray_start_watcher
it_expect "the item registers with the new watcher" tray_wait_registration 20
it_expect "Activate on the icon is accepted" tray_click Activate
it_expect "brings the minimized window back" it_poll 10 'tray_window_shown "$WIN"'
it_expect "in front, with the focus" it_poll 10 'tray_window_active "$WIN"'
it_expect "closing the window and declining the confirmation" tray_decline_close "$WIN"
it_expect "now sends the window to the tray (withdrawn, not minimized)" \
    it_poll 10 'tray_window_hidden "$WIN"'
it_expect "Activate brings it back" tray_click Activate
it_expect "on screen" it_poll 10 'tray_window_shown "$WIN"'

IT_CASE="panel goes away"
it_stop_pid "$TRAY_WATCHER_PID"
# The bus tells the program the watcher is gone before it passes on this call.
it_expect "the item still answers" eval '"$SNIWATCH" props "$TRAY_SERVICE" >/dev/null'
it_expect "closing the window and declining the confirmation" tray_decline_close "$WIN"
it_expect "minimizes the window again" it_poll 10 'tray_window_minimized "$WIN"'

IT_CASE="panel comes back"
tray_start_watcher
it_expect "the item registers again" \
    it_poll 20 '[[ $(wc -l <"$IT_TMP/registrations.log") == 3 ]]'
it_expect "Activate on the icon brings the window back" tray_click Activate
it_expect "on screen" it_poll 10 'tray_window_shown "$WIN"'
it_expect "the program runs" it_alive "$IT_PROG_PID"
IT_CASE=

it_finish
