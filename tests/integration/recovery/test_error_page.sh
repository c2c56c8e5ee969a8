#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# The error page, in a window of the program as assembled (the page host, which lets the test
# read the page):
#  - the game service down at start: the error page names the cause, in Chinese and English,
#    with a retry button; it retries by itself, and once the service is up the login page loads
#    without anyone touching anything
#  - a server error on the login page is a failure too
#  - a certificate the engine does not trust: the error page, again after each retry; no request
#    ever reaches the server behind it
#  - the error page may call no more than the built-in start page
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=../commands/commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../commands/commands_helpers.sh"
# shellcheck source=recovery_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/recovery_helpers.sh"
IT_NO_SERVICE=1
it_setup
T=$IT_TMP

login_requests() {
    it_http /__state | it_json - 'len([r for r in d["requests"] if r["path"] == "/qelt/client/login.php"])'
}

IT_CASE="service down"
rec_start_host "$LOGIN_ADDRESS"
it_expect "the error page shows the cause" it_poll 60 'rec_error_shown no_connection'
rec_page >"$T/page.json"
it_bind page "$T/page.json"
it_check "in Chinese, in English, with a retry button" \
    'page[2] == "无法连接到游戏服务器。" and page[3] == "The game server cannot be reached." and "重试" in page[4] and "Retry" in page[4]' 'page'
rec_mark_document
it_expect "it retries by itself: a new error page" it_poll 60 'rec_new_document && rec_error_shown no_connection'
rec_mark_document
it_expect "and again" it_poll 60 'rec_new_document && rec_error_shown no_connection'
it_start_server
it_expect "the service is up: the login page loads by itself" it_poll 120 "rec_loaded $LOGIN_ADDRESS"
it_expect "and its document has run" it_wait_event 30 loaded /qelt/client/login.php

IT_CASE="server error"
it_http "/__config?login_status=503" >/dev/null
host_send "\"load\": \"$LOGIN_ADDRESS\""
it_expect "a server error on the login page shows the error page" it_poll 60 'rec_error_shown server_error'
requests=$(login_requests)
it_expect "it asks the service again by itself" it_poll 60 '(( $(login_requests) > requests ))'
it_http "/__config?login_status=200" >/dev/null
it_expect "the service answers again: the login page loads" it_poll 120 "rec_loaded $LOGIN_ADDRESS"

IT_CASE="certificate"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$T/key.pem" -out "$T/cert.pem" -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1 ||
    it_die "openssl could not make a certificate"
"$IT_PY" "$IT_SERVER" --port 47813 --tls-cert "$T/cert.pem" --tls-key "$T/key.pem" \
    --ready-file "$T/tls.ready" >"$T/tls.log" 2>&1 &
IT_PIDS+=("$!")
it_poll 20 '[[ -e $T/tls.ready ]]' || it_die "the TLS stand-in did not start: $(cat "$T/tls.log")"
tls_requests() {
    "$IT_PY" -c '
import json, ssl, urllib.request
context = ssl.create_default_context()
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
with urllib.request.urlopen("https://127.0.0.1:47813/__state", context=context, timeout=5) as r:
    print(len(json.load(r)["requests"]))' 2>/dev/null
}
it_expect "the TLS stand-in answers a client that skips the check" test "$(tls_requests)" = 0
host_send '"load": "https://127.0.0.1:47813/qelt/client/login.php"'
it_expect "a certificate the engine does not trust shows the error page" it_poll 60 'rec_error_shown tls'
rec_page >"$T/tls.json"
it_bind tls "$T/tls.json"
it_check "naming the secure connection" 'tls[2].startswith("与游戏服务器的安全连接失败") and "secure connection" in tls[3]' 'tls'
for try in 1 2; do
    rec_mark_document
    it_expect "retry $try: the error page again" it_poll 60 'rec_new_document && rec_error_shown tls'
done
it_expect "no request ever reached the server" test "$(tls_requests)" = 0

IT_CASE="grants"
features() {
    host_value "const r = await fetch('/__velmoria/features', {method: 'POST', headers: {'Velmoria-Call': '1'}, body: ''});
        return await r.text();"
}
# Asked of an error page that no retry replaces while the call is under way: the start page
# ends the recovery, then the error page is opened by itself.
host_open velmoria://app/index.html
START_FEATURES=$(features)
host_open "$ERROR_PAGE?cause=tls"
ERROR_FEATURES=$(features)
it_expect "the error page gets an answer about its services" test -n "$ERROR_FEATURES"
cmd_same "the error page may use what the start page may" "$ERROR_FEATURES" "$START_FEATURES"
IT_CASE=

it_finish
