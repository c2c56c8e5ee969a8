#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# What a page may send is bounded (the maker's page, which holds every grant):
#  - each text limit is refused with its argument error before anything is shown: box texts,
#    window and tray titles, menu texts, notification texts and channels, paths
#  - the largest texts allowed are shown (a box, the window title, a notification), and while
#    each is up the window answers every window-manager ping (the round trips are printed)
#  - the page's alert with megabytes of text shows a box with the text cut to the box's limit
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/commands_helpers.sh"
IT_NO_SERVICE=1
it_setup
T=$IT_TMP

[[ -x ${NOTIFY_SERVER:-} ]] || it_die "NOTIFY_SERVER is not set to the notify_server helper"
"$NOTIFY_SERVER" "$T/notifications.log" "$T/notifications.ready" >"$T/notifications.out" 2>&1 &
IT_PIDS+=("$!")
it_poll 10 '[[ -e $T/notifications.ready ]]' || it_die "the notification server did not start"

cmd_start_sites
cmd_start_host "$MAKER/dialogs.html"
it_activate "$CMD_WIN" || it_die "the page host's window did not take the focus"

# The program's window besides the page's (a box), once there is one.
new_window() {
    local w
    for w in $("$XWATCH" find --pid "$IT_PROG_PID" | it_json - '" ".join(sorted(d))'); do
        [[ $w == "$CMD_WIN" ]] || {
            echo "$w"
            return 0
        }
    done
    return 1
}
start_body() {
    host_send "\"body\": $("$IT_PY" -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$1")"
    PENDING=$CMD_ID
}
# pings WIN 20 times (each may take 5 s at most); prints the slowest round trip in ms, fails when
# one went unanswered
pings() {
    local i reply slowest=0
    for ((i = 0; i < 20; i++)); do
        reply=$("$XWATCH" ping "$1" --timeout-ms 5000) || return 1
        slowest=$(it_json - "max($slowest, d['ms'])" <<<"$reply")
    done
    echo "$slowest"
}
# answers the box with Return, once it has the focus
answer_box() {
    it_activate "$1" || return 1
    xdotool key Return
    it_poll 20 '! new_window >/dev/null'
}

IT_CASE="limits"
host_invoke_ok() { host_invoke "$@" | it_json - '"ok" in d' | grep -qx True; }
rid=$(host_value 'const menu = await velmoriaHost.invoke("menu:create", {kind: "entry", text: "a", frame: velmoriaHost.frame}); return menu;')
tray=$(host_value 'return (await velmoriaHost.invoke("tray:create", {frame: velmoriaHost.frame})).rid;')
# [command, arguments (a script expression; X(n) is n bytes of text), argument, error]
while IFS='|' read -r cmd args key reason; do
    [[ -z $cmd ]] && continue
    got=$(host_value "const X = n => 'x'.repeat(n); const rid = $rid, tray = $tray;
        try { await velmoriaHost.invoke('$cmd', $args); return 'passed'; } catch (e) { return String(e); }")
    cmd_same "$cmd $key" "$got" "\"invalid args \`$key\` for command \`$cmd\`: $reason\""
done <<'EOF'
dialog:message|{message: X(4097)}|message|longer than 4096 bytes
dialog:message|{message: X(8 << 20)}|message|longer than 4096 bytes
dialog:message|{message: "m", title: X(257)}|title|longer than 256 bytes
dialog:message|{message: "m", ok_label: X(65)}|ok_label|longer than 64 bytes
dialog:ask|{message: X(4097)}|message|longer than 4096 bytes
dialog:ask|{message: "m", no_label: X(65)}|no_label|longer than 64 bytes
dialog:confirm|{message: "m", cancel_label: X(65)}|cancel_label|longer than 64 bytes
dialog:open|{title: X(257)}|title|longer than 256 bytes
dialog:save|{filters: [{name: X(257), extensions: ["txt"]}]}|filters|holds a text longer than 256 bytes
window:set_title|{title: X(1025)}|title|longer than 1024 bytes
notification:show|{title: X(257)}|title|longer than 256 bytes
notification:show|{title: "t", body: X(4097)}|body|longer than 4096 bytes
notification:post_batch|{notifications: [{title: "t", body: X(4097)}]}|notifications|holds a text longer than 4096 bytes
notification:create_channel|{id: X(15 << 20), name: "n"}|id|longer than 64 bytes
notification:create_channel|{id: "c", name: X(257)}|name|longer than 256 bytes
menu:set_label|{rid, text: X(1025)}|text|longer than 1024 bytes
tray:set_tooltip|{rid: tray, tooltip: X(1025)}|tooltip|longer than 1024 bytes
tray:set_title|{rid: tray, title: X(257)}|title|longer than 256 bytes
event:emit|{event: X(257)}|event|longer than 256 bytes
path:join|{paths: ["/a", X(4097)]}|paths|holds a text longer than 4096 bytes
shell:open|{path: "https://a.example/" + X(8192)}|path|longer than 8192 bytes
EOF
it_expect "no box came up for any of them" eval '! new_window >/dev/null'
it_expect "no notification reached the server" eval '! grep -q Notify "$T/notifications.log" 2>/dev/null'

IT_CASE="largest allowed"
# A text that wraps nowhere and one that is mostly line breaks: the hardest to lay out.
WORD='"x".repeat(4096)'
LINES='"\n".repeat(4095) + "x"'
TITLE='"標".repeat(85) + "x"'
for message in "$WORD" "$LINES"; do
    start_body "return await velmoriaHost.invoke('dialog:message', {message: $message, title: $TITLE});"
    # The pings go while the box is being made.
    slowest=$(pings "$CMD_WIN")
    it_expect "the window answered every ping (slowest: $slowest ms)" test -n "$slowest"
    it_expect "a box of the largest message is shown" it_poll 20 'box=$(new_window)'
    slowest=$(pings "$box")
    it_expect "the box answers every ping (slowest: $slowest ms)" test -n "$slowest"
    it_expect "the box answers Return" answer_box "$box"
    cmd_same "the page got the answer" "$(host_reply "$PENDING" | it_json - 'json.dumps(d.get("ok"))')" null
done
cmd_same "the longest title is set" \
    "$(host_value 'await velmoriaHost.invoke("window:set_title", {title: "題".repeat(341) + "x"}); return (await velmoriaHost.invoke("window:title")).length;')" 342
slowest=$(pings "$CMD_WIN")
it_expect "the window with the longest title answers every ping (slowest: $slowest ms)" test -n "$slowest"
it_expect "the largest notification is shown" \
    host_invoke_ok '"notification:show"' '{title: "t".repeat(256), body: "b".repeat(4096)}'
it_expect "the notification server got the whole body" \
    it_poll 10 'grep -q "b\{4096\}" "$T/notifications.log"'

IT_CASE="alert"
start_body 'alert("y".repeat(8 << 20)); return "after the alert";'
slowest=$(pings "$CMD_WIN")
it_expect "the window answers every ping meanwhile (slowest: $slowest ms)" test -n "$slowest"
it_expect "an alert of 8 MiB shows a box" it_poll 20 'box=$(new_window)'
it_expect "the box answers Return" answer_box "$box"
cmd_same "the page goes on after the alert" "$(host_reply "$PENDING" | it_json - 'json.dumps(d.get("ok"))')" '"after the alert"'

it_finish
