#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# What a page may send is bounded (the maker's page, which holds every grant):
#  - each text limit is refused with its argument error before anything is shown: box texts,
#    window and tray titles, menu texts, notification texts and channels, dialogs' paths
#  - the largest texts allowed are shown (a box, the window title, a notification), and while
#    each is up the window answers every window-manager ping (the round trips are printed)
#  - the page's alert with megabytes of text shows a box with the text cut to the box's limit
#  - what waits for a page's listeners is bounded per document, one copy per emitted payload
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
dialog:open|{default_path: X(32769)}|default_path|longer than 32768 bytes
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

IT_CASE="images"
# [file made by ImageMagick (or written here), what the page gets: "image WxH" or the error]
mkdir -p "$T/images"
"$IT_PY" - "$T/images/huge.tiff" <<'PY'
import struct, sys
# A TIFF header naming 16384 x 16384 RGB pixels in one strip, and 32 KiB of data.
tags = [(256, 4, 16384), (257, 4, 16384), (258, 3, 8), (259, 3, 1), (262, 3, 2),
        (273, 4, 8 + 2 + 12 * 9 + 4), (277, 3, 3), (278, 4, 16384), (279, 4, 32768)]
ifd = struct.pack("<H", len(tags)) + b"".join(struct.pack("<HHII", t, k, 1, v) for t, k, v in tags)
open(sys.argv[1], "wb").write(b"II*\0" + struct.pack("<I", 8) + ifd + b"\0\0\0\0" + b"\0" * 32768)
PY
printf '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"/>' >"$T/images/a.svg"
for made in "xc:red 4096x4096 big.png" "xc:blue 64x48 a.jpg" "xc:green 32x32 a.ico" \
    "xc:red 16x16 a.tiff" "xc:red 16x16 a.bmp" "xc:red 16x16 a.gif" "xc:red 16x16 a.xpm" \
    "xc:red 16x16 a.ppm" "xc:red 16x16 a.tga"; do
    read -r colour size file <<<"$made"
    convert -size "$size" "$colour" "$T/images/$file"
done
not_an_image='"the image is not a PNG, JPEG or ICO file"'
while IFS='|' read -r file want; do
    [[ -z $file ]] && continue
    start_body "const bytes = '$(base64 -w0 "$T/images/$file")';
        try {
            const rid = await velmoriaHost.invoke('image:from_encoded', {bytes, frame: velmoriaHost.frame});
            const size = await velmoriaHost.invoke('image:size', {rid});
            await velmoriaHost.invoke('resource:release', {rid});
            return 'image ' + size.width + 'x' + size.height;
        } catch (e) { return String(e); }"
    slowest=$(pings "$CMD_WIN")
    it_expect "$file: the window answered every ping meanwhile (slowest: $slowest ms)" test -n "$slowest"
    it_poll 60 'host_reply $PENDING >/dev/null'
    cmd_same "$file" "$(host_reply "$PENDING" | it_json - 'json.dumps(d.get("ok"))')" "$want"
done <<EOF
big.png|"image 4096x4096"
a.jpg|"image 64x48"
a.ico|"image 32x32"
a.svg|$not_an_image
a.tiff|$not_an_image
huge.tiff|$not_an_image
a.bmp|$not_an_image
a.gif|$not_an_image
a.xpm|$not_an_image
a.ppm|$not_an_image
a.tga|$not_an_image
EOF
# The worst a page may do with images: as many of the largest as it may hold, all at once (each
# counts while it is decoded), then one after another.
got=$(host_value "const bytes = '$(base64 -w0 "$T/images/big.png")';
    const all = await Promise.allSettled(Array.from({length: 24},
        () => velmoriaHost.invoke('image:from_encoded', {bytes, frame: velmoriaHost.frame})));
    const made = all.filter(r => r.status == 'fulfilled').map(r => r.value);
    for (const rid of made) await velmoriaHost.invoke('resource:release', {rid});
    return [made.length, [...new Set(all.filter(r => r.status == 'rejected').map(r => String(r.reason)))]];" 120)
cmd_same "24 of the largest images at once: two are made, the rest refused" "$got" \
    '[2, ["this page'"'"'s resources weigh 160 MiB at most; release some with resource:release first"]]'

got=$(host_value "const bytes = '$(base64 -w0 "$T/images/big.png")';
    let made = 0, error = null;
    for (let i = 0; i < 24 && error === null; i++) {
        try { await velmoriaHost.invoke('image:from_encoded', {bytes, frame: velmoriaHost.frame}); made++; }
        catch (e) { error = String(e); }
    }
    return [made, error];" 120)
cmd_same "a page holds two of the largest images, then is refused" "$got" \
    '[2, "this page'"'"'s resources weigh 160 MiB at most; release some with resource:release first"]'
peak=$(awk '/^VmHWM/ {print int($2 / 1024)}' "/proc/$IT_PROG_PID/status")
# The host's peak: the program and its engine, two 4096 x 4096 images (64 MiB each, one more
# while one is decoded) and the page's calls of a few MiB each; each image more would add 64 MiB,
# a huge image decoded whole 1 GiB.
it_expect "the host's peak memory stays under 600 MiB ($peak MiB)" test "$peak" -lt 600

IT_CASE="notifications"
# Ten in ten seconds from the maker's pages, whatever the address on the site (the largest one
# above may still count).
host_open "$MAKER/calls.html"
rm -f "$T/notifications.log"
got=$(host_value 'const out = [];
    for (let i = 0; i < 11; i++) {
        history.replaceState(null, "", "/calls.html?n=" + i);
        try { await velmoriaHost.invoke("notification:show", {title: "<b>T&</b>", body: "<a href=\"file:///etc/passwd\">x</a> <img src=\"/etc/a.png\"/> & y"}); out.push("shown"); }
        catch (e) { out.push(String(e)); }
    }
    return [out.filter(x => x == "shown").length, out[10]];')
shown=$(it_json - 'd[0]' <<<"$got")
cmd_same "the eleventh notification in a row is refused" "$(it_json - 'd[1]' <<<"$got")" \
    "too many notifications: a page may show 10 in 10 seconds"
it_expect "nine or ten were shown before ($shown)" test "$shown" -ge 9 -a "$shown" -le 10
escaped='&lt;a href=&quot;file:///etc/passwd&quot;&gt;x&lt;/a&gt; &lt;img src=&quot;/etc/a.png&quot;/&gt; &amp; y'
it_expect "the server got each body escaped, as text" \
    it_poll 10 '[[ $(grep -cF "\"body\":\"$escaped\"" "$T/notifications.log") == "$shown" ]]'

IT_CASE="events"
# A page that listens under 15 tokens of its own and never asks for what comes: two emits of
# 8 MiB to its 64 listeners, then the largest emit a page can send to 1024. The host keeps one
# text per emit and its document's bound (32 MiB); the rest is dropped, and each token's answer
# says how many.
TOKENS='Array.from({length: 15}, (_, i) => (i + 1).toString(16).padStart(32, "0"))'
rss() { awk '/^VmRSS/ {print int($2 / 1024)}' "/proc/$IT_PROG_PID/status"; }
# listen FROM TO: listeners FROM..TO-1 of "big", spread over the tokens
listen() {
    host_value "const tokens = $TOKENS;
        for (let i = $1; i < $2; i++)
            await velmoriaHost.invoke('event:listen', {event: 'big', handler: i + 1, frame: tokens[i % 15]});
        return $2;" 120
}
# emit BYTES TIMES: emits "big" with a payload of BYTES bytes, while the window is pinged
emit() {
    start_body "const big = 'x'.repeat($1);
        for (let i = 0; i < $2; i++) await velmoriaHost.invoke('event:emit', {event: 'big', payload: big});
        return 'emitted';"
    slowest=$(pings "$CMD_WIN")
    it_expect "the window answered every ping meanwhile (slowest: $slowest ms)" test -n "$slowest"
    it_poll 60 'host_reply $PENDING >/dev/null'
    cmd_same "the emits were answered" "$(host_reply "$PENDING" | it_json - 'json.dumps(d.get("ok"))')" '"emitted"'
}
# take_all BYTES: [items, dropped, whether each item is the whole payload] over the tokens
take_all() {
    host_value "const tokens = $TOKENS;
        let items = 0, dropped = 0, whole = true;
        for (const frame of tokens) {
            const reply = await fetch('velmoria://app/__velmoria/poll', {method: 'POST',
                headers: {'Velmoria-Call': '1'}, body: JSON.stringify({frame})}).then(r => r.json());
            items += reply.items.length;
            dropped += reply.dropped || 0;
            whole = whole && reply.items.every(item => item.payload.payload.length == $1);
        }
        return [items, dropped, whole];" 60
}
cmd_same "64 listeners under 15 tokens" "$(listen 0 64)" 64
before=$(rss)
emit $((8 << 20)) 2
after=$(rss)
# Before the payload was shared and the bound counted per document: about 1 GiB more.
it_expect "the host's memory grew by less than 200 MiB ($before MiB, then $after MiB)" \
    test $((after - before)) -lt 200
cmd_same "the document kept three items and was told of the 125 dropped" \
    "$(take_all $((8 << 20)))" '[3, 125, true]'

cmd_same "1024 listeners" "$(listen 64 1024)" 1024
emit $(((16 << 20) - 1024)) 1
after=$(rss)
it_expect "after the largest emit to 1024 listeners too ($after MiB)" test $((after - before)) -lt 200
cmd_same "the document kept two items and was told of the 1022 dropped" \
    "$(take_all $(((16 << 20) - 1024)))" '[2, 1022, true]'

IT_CASE="alert"
start_body 'alert("y".repeat(8 << 20)); return "after the alert";'
slowest=$(pings "$CMD_WIN")
it_expect "the window answers every ping meanwhile (slowest: $slowest ms)" test -n "$slowest"
it_expect "an alert of 8 MiB shows a box" it_poll 20 'box=$(new_window)'
it_expect "the box answers Return" answer_box "$box"
cmd_same "the page goes on after the alert" "$(host_reply "$PENDING" | it_json - 'json.dumps(d.get("ok"))')" '"after the alert"'

it_finish
