#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# Page calls through the real web view, the page API in every frame:
#  - who may call what: every command key called from the program's own page, a page of the
#    maker's site, another site on the maker's port and a page on the game service's origin;
#    the first two pass the authority for exactly the 104 granted keys, the others for none
#  - only the top-level document calls: a frame of another origin (or an opaque one) inside the
#    maker's page gets nothing, nor does a maker frame inside a game page; a frame of the
#    top-level page's own origin speaks for that page
#  - the program's own command greet answers every page; names nobody knows are "not found"
#  - bad input on the channel (malformed JSON, wrong types, odd and repeated ids, no call header,
#    10 MB and 17 MB arguments, thousands of calls at once): every call answered, no crash
#  - the shipped program: its game-origin login page is refused, the maker's page it goes to is
#    granted
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/commands_helpers.sh"
IT_NO_SERVICE=1
it_setup
T=$IT_TMP
cmd_start_sites game
cmd_start_host "$APP/index.html"

cmd_listing commands
it_bind commands "$T/commands.json"

IT_CASE=authority
it_expect "the program's own page is on the program's own origin" \
    test "$(host_value 'return location.origin')" = "\"$APP\""
cmd_sweep local
host_open "$MAKER/calls.html" && cmd_sweep maker
host_open "$OTHER/calls.html" && cmd_sweep other
host_open "$GAME/calls.html" && cmd_sweep game
for s in local maker other game; do it_bind "$s" "$T/sweep-$s.json"; done
it_check "the table grants 104 keys" 'sum(c["granted"] for c in commands) == 104'
it_check "the program's own page passes for exactly the granted keys" \
    '{k for k, v in local.items() if v == "passed" or "not allowed" not in v} == {c["key"] for c in commands if c["granted"]}' \
    'sorted(k for k, v in local.items() if "not allowed" not in v)'
it_check "a maker page has exactly the grants of the program's own page" \
    '{k: "not allowed" in v for k, v in maker.items()} == {k: "not allowed" in v for k, v in local.items()}'
it_check "another site and the game's origin get nothing" \
    'all(v == f"Command {k} not allowed" for s in (other, game) for k, v in s.items())' \
    '[(k, v) for s in (other, game) for k, v in s.items() if v != f"Command {k} not allowed"][:5]'
it_check "refusals name the command" \
    'all(v == f"Command {k} not allowed" for k, v in local.items() if "not allowed" in v)'

IT_CASE=names
host_open "$APP/index.html"
# [command, arguments as page code, what comes back]
while IFS='|' read -r cmd args want; do
    [[ -z $cmd ]] && continue
    cmd_same "$cmd $args" "$(host_invoke "$cmd" "$args")" "$want"
done <<'EOF'
"greet"|{name: "Ann"}|{"ok": "Ann"}
"Greet"|{name: "Ann"}|{"error": "Command Greet not found"}
"nothing:here"|{}|{"error": "Command nothing:here not found"}
"greet"|{name: 5}|{"error": "invalid args `name` for command `greet`: expected a string"}
"greet"|{}|{"error": "invalid args `name` for command `greet`: missing required key name"}
"greet"|new Uint8Array([1, 2, 3])|{"error": "invalid args `name` for command `greet`: expected an argument object"}
"window:close"|{}|{"error": "Command window:close not allowed"}
EOF
host_open "$GAME/calls.html"
it_expect "greet answers a page of the game's origin too (it is the program's own)" \
    test "$(host_invoke '"greet"' '{name: "game"}')" = '{"ok": "game"}'

IT_CASE=frames
# frames.html of SITE with a child frame; prints what the child reported
frame_reports() {
    host_open "$1" || return 1
    it_poll 20 '[[ $(host_value "return window.frameReports.length") == 1 ]]' || return 1
    host_value 'return window.frameReports[0]'
}
frame_case() { # NAME PAGE WANT
    local report
    report=$(frame_reports "$2") || {
        it_expect "$1: the frame reported" false
        return
    }
    it_expect "$1 ($(it_json - 'd["data"][0]["value"]' <<<"$report"))" \
        test "$(it_json - 'd["data"][0]["value"]' <<<"$report")" = "$3"
}
q=cmd=window:is_fullscreen
frame_case "a frame of another site inside the maker's page is refused" \
    "$MAKER/frames.html?child=$OTHER/frame.html%3F$q" "Command window:is_fullscreen not allowed"
frame_case "a sandboxed maker frame (opaque origin) inside the maker's page is refused" \
    "$MAKER/frames.html?sandbox=1&child=$MAKER/frame.html%3F$q" "Command window:is_fullscreen not allowed"
frame_case "a maker frame inside the maker's page speaks for that page" \
    "$MAKER/frames.html?child=$MAKER/frame.html%3F$q" false
frame_case "a maker frame inside a game page is refused" \
    "$GAME/frames.html?child=$MAKER/frame.html%3F$q" "Command window:is_fullscreen not allowed"

IT_CASE="bad input"
# Raw requests on the channel, as a page could send them; each gives [status, reply text].
raw() {
    host_value "const r = await fetch('$APP/__velmoria/invoke', {method: 'POST', headers: $1, body: $2});
        return [r.status, await r.text()];"
}
H='{"Velmoria-Call": "1"}'
for page in "$APP/index.html" "$GAME/calls.html"; do
    host_open "$page"
    while IFS='|' read -r headers body want; do
        [[ -z $headers ]] && continue
        cmd_same "from ${page%/*}: $body" "$(raw "$headers" "$body")" "$want"
    done <<EOF
$H|'{"id": 1, "cmd": "greet", "args": {"name": "a"'|[200, "{\"error\":\"invalid page message: not valid JSON\",\"id\":1}"]
$H|'[1, 2]'|[200, "{\"error\":\"invalid page message: not a JSON object\",\"id\":null}"]
$H|''|[200, "{\"error\":\"invalid page message: not valid JSON\",\"id\":null}"]
$H|'{"id": "7", "cmd": "greet"}'|[200, "{\"error\":\"invalid page message: id must be an integer from 0 to 2^53 - 1\",\"id\":null}"]
$H|'{"id": -1, "cmd": "greet"}'|[200, "{\"error\":\"invalid page message: id must be an integer from 0 to 2^53 - 1\",\"id\":null}"]
$H|'{"id": 9007199254740992, "cmd": "greet"}'|[200, "{\"error\":\"invalid page message: id must be an integer from 0 to 2^53 - 1\",\"id\":null}"]
$H|'{"id": 1.5, "cmd": "greet"}'|[200, "{\"error\":\"invalid page message: id must be an integer from 0 to 2^53 - 1\",\"id\":null}"]
$H|'{"id": 3, "cmd": 5}'|[200, "{\"error\":\"invalid page message: cmd must be a string\",\"id\":3}"]
$H|'{"id": 3, "cmd": "greet", "args": [1]}'|[200, "{\"error\":\"invalid page message: args must be an object\",\"id\":3}"]
$H|'{"id": 3, "cmd": "greet", "raw": "!!"}'|[200, "{\"error\":\"invalid page message: raw is not valid Base64\",\"id\":3}"]
$H|'{"id": 9007199254740991, "cmd": "greet", "args": {"name": "last id"}}'|[200, "{\"id\":9007199254740991,\"ok\":\"last id\"}"]
{}|'{"id": 1, "cmd": "greet", "args": {"name": "a"}}'|[403, "not a call of the page API"]
EOF
done
it_expect "a GET on the channel is not a call" \
    test "$(host_value "const r = await fetch('$APP/__velmoria/invoke'); return r.status;")" = 405

host_open "$APP/index.html"
it_expect "a 10 MB argument comes back whole" \
    test "$(host_value 'const name = "x".repeat(10000000) + "end";
        const reply = await velmoriaHost.invoke("greet", {name});
        return reply === name;' 120)" = true
it_expect "a 17 MB call is refused, not read" \
    test "$(host_invoke '"greet"' '{name: "y".repeat(17 * 1024 * 1024)}')" = \
    '{"error": "invalid page message: larger than 16 MiB"}'
host_value 'const calls = [];
    for (let i = 0; i < 3000; i++) calls.push(velmoriaHost.invoke(i % 3 ? "greet" : "window:title", i % 3 ? {name: String(i)} : {}));
    const same = [];
    for (let i = 0; i < 50; i++) same.push(fetch("velmoria://app/__velmoria/invoke", {method: "POST",
        headers: {"Velmoria-Call": "1"}, body: JSON.stringify({id: 7, cmd: "greet", args: {name: "same" + i}})})
        .then(r => r.json()));
    const settled = await Promise.allSettled(calls);
    const replies = await Promise.all(same);
    return {answered: settled.length,
            right: settled.every((s, i) => s.status === "fulfilled" && (i % 3 === 0 || s.value === String(i))),
            same_ids: replies.every((r, i) => r.id === 7 && r.ok === "same" + i)};' 120 >"$T/burst.json"
it_bind burst "$T/burst.json"
it_check "3000 calls at once are all answered, each with its own reply" \
    'burst == {"answered": 3000, "right": True, "same_ids": True}' 'burst'
it_expect "the program is still running" it_alive "$IT_PROG_PID"
it_expect "and still answers" test "$(host_invoke '"greet"' '{name: "after"}')" = '{"ok": "after"}'

IT_CASE="shipped program"
it_stop_pid "$IT_PROG_PID"
IT_PROG_PID=
it_reset_service
it_start_program
call_event() { # SITE CMD : the outcome reported for CMD on SITE ("outcome value")
    it_http /__state | "$IT_PY" -c '
import json, sys
for e in json.load(sys.stdin)["events"]:
    d = e["detail"]
    if e["name"] == "call" and d.get("site") == sys.argv[1] and d.get("cmd") == sys.argv[2]:
        print(d["outcome"], d["value"])
        sys.exit(0)
sys.exit(1)' "$1" "$2"
}
it_expect "the login page on the game's origin reported its calls" \
    it_poll 60 'call_event "$GAME" greet >/dev/null'
it_expect "the game's page is refused a service command" \
    test "$(call_event "$GAME" window:is_fullscreen)" = "error Command window:is_fullscreen not allowed"
it_expect "greet answers the game's page" test "$(call_event "$GAME" greet)" = 'ok "from the page"'
it_expect "the maker's page reported its calls" it_poll 60 'call_event "$MAKER" greet >/dev/null'
it_expect "the maker's page in the program's window is granted it" \
    test "$(call_event "$MAKER" window:is_fullscreen)" = "ok false"

it_finish
