#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# The page's web process killed, in a window of the program as assembled (the page host):
#  - three times: the page comes back each time, and the window keeps answering
#  - a fourth time within the minute: the error page, which does not retry by itself; its button
#    brings the page back
#  - a fifth time: still within the minute, the error page again, and F5 brings the page back;
#    once the minute is over (a slow machine), a reload as at first
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=../commands/commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../commands/commands_helpers.sh"
# shellcheck source=recovery_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/recovery_helpers.sh"
it_setup

kill_page() {
    local pids
    pids=$(rec_web_processes)
    [[ -n $pids ]] || return 1
    # shellcheck disable=SC2086 # one pid a word
    kill -KILL $pids
}
# The limit counts the reloads of the last minute, as the program sees them (a little after the
# kills); a margin either side keeps the two clocks apart.
since_first_kill() { echo $((SECONDS - FIRST_KILL)); }

IT_CASE="reloads"
rec_start_host "$LOGIN_ADDRESS"
it_poll 60 "rec_loaded $LOGIN_ADDRESS" || it_die "the login page did not load"
FIRST_KILL=$SECONDS
for n in 1 2 3; do
    rec_mark_document
    it_expect "kill $n: the page had a web process" kill_page
    it_expect "kill $n: the login page is back" it_poll 30 "rec_reloaded $LOGIN_ADDRESS"
done
it_expect "the window answers" it_ping "$CMD_WIN"

IT_CASE="limit"
(( $(since_first_kill) < 50 )) || it_die "too slow to test the limit: kill 4 came $(since_first_kill) s after the first"
it_expect "kill 4: the page had a web process" kill_page
it_expect "kill 4: the error page" it_poll 30 'rec_error_shown page_crashed'
rec_page >"$IT_TMP/page.json"
it_bind page "$IT_TMP/page.json"
it_check "naming the dead page" 'page[2] == "游戏页面意外终止。" and "Retry" in page[4]' 'page'
rec_mark_document
it_expect "the window answers" it_ping "$CMD_WIN"
it_expect "the error page stays: no retry by itself" \
    eval '! it_poll 5 "rec_new_document || ! rec_error_shown page_crashed"'
it_expect "the button is shown" it_poll 10 'rec_click_retry'
it_expect "its button brings the login page back" it_poll 30 "rec_loaded $LOGIN_ADDRESS"

elapsed=$(since_first_kill)
rec_mark_document
it_expect "kill 5: the page had a web process" kill_page
if ((elapsed < 50)); then
    it_expect "kill 5, within the minute: the error page" it_poll 30 'rec_error_shown page_crashed'
    it_activate "$CMD_WIN" || it_die "the window did not get the focus"
    xdotool key F5
    it_expect "F5 brings the login page back" it_poll 30 "rec_loaded $LOGIN_ADDRESS"
elif ((elapsed > 70)); then
    it_log "kill 5 came $elapsed s after the first: the minute is over"
    it_expect "kill 5: the login page is back" it_poll 30 "rec_reloaded $LOGIN_ADDRESS"
else
    it_log "kill 5 came $elapsed s after the first: at the minute's edge, either is right"
    it_poll 30 "rec_error_shown page_crashed || rec_reloaded $LOGIN_ADDRESS"
fi
it_expect "the window answers" it_ping "$CMD_WIN"
IT_CASE=

it_finish
