#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# The start page, served from the program's own origin, in a window of the program as assembled
# (the page host; the program itself never opens the page):
#  - each of the five files comes back with the bytes of ui/ and its content type; other paths,
#    near misses of a key included, are "not found"
#  - its form round-trips greet with real keys and clicks: Enter submits like the button, an
#    empty name gives an empty line, markup comes back as text, Chinese comes back unchanged;
#    "Greet" is not "greet"
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/commands_helpers.sh"
IT_NO_SERVICE=1
it_setup
T=$IT_TMP
cmd_start_host "$APP/index.html"

IT_CASE=content
"$IT_PY" - "$IT_REPO/ui" >"$T/files.json" <<'EOF'
import hashlib, json, sys
root = sys.argv[1]
keys = ["/index.html", "/styles.css", "/main.js", "/assets/shell.svg", "/assets/javascript.svg"]
print(json.dumps({k: hashlib.sha256(open(root + k, "rb").read()).hexdigest() for k in keys}))
EOF
host_value "const out = {};
    for (const path of $(it_json "$T/files.json" 'json.dumps(list(d))')) {
        const r = await fetch(path);
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await r.arrayBuffer()));
        out[path] = {status: r.status, type: r.headers.get('Content-Type'),
                     sha256: Array.from(digest, b => b.toString(16).padStart(2, '0')).join('')};
    }
    for (const path of ['/', '/index', '/Index.html', '/index.html/', '/assets', '/assets/', '/ui/index.html',
                        '/%69ndex.html', '/assets%2fshell.svg', '/etc/passwd']) {
        const r = await fetch(path);
        out[path] = {status: r.status, text: await r.text()};
    }
    return out;" >"$T/served.json"
it_bind files "$T/files.json"
it_bind served "$T/served.json"
it_check "each file comes back with the bytes of ui/" \
    'all(served[k]["status"] == 200 and served[k]["sha256"] == v for k, v in files.items())' \
    '{k: served[k] for k in files}'
it_check "with its content type" \
    '[served[k]["type"] for k in files] == ["text/html; charset=utf-8", "text/css; charset=utf-8", "text/javascript; charset=utf-8", "image/svg+xml; charset=utf-8", "image/svg+xml; charset=utf-8"]' \
    '[served[k]["type"] for k in files]'
it_check "any other path, near misses included, is not found" \
    'all(v == {"status": 404, "text": "not found"} for k, v in served.items() if k not in files)' \
    '{k: v for k, v in served.items() if k not in files}'

IT_CASE=form
# Where an element of the page (a CSS selector) is on the screen: its centre, in root coordinates.
screen_point() {
    local rect client
    rect=$(host_value "const r = document.querySelector('$1').getBoundingClientRect();
        return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];") || return 1
    client=$("$XWATCH" props "$CMD_WIN") || return 1
    "$IT_PY" -c 'import json, sys; r, c = json.loads(sys.argv[1]), json.loads(sys.argv[2]);
print(c["root_x"] + r[0], c["root_y"] + r[1])' "$rect" "$client"
}
click() {
    local x y
    read -r x y < <(screen_point "$1") || return 1
    xdotool mousemove "$x" "$y" click 1
}
message() { host_value "return document.getElementById('greet-msg').textContent"; }
# The line's markup: no element inside it, whatever the name held.
message_children() { host_value "return document.getElementById('greet-msg').children.length"; }
typed_value() { host_value "return document.getElementById('greet-input').value"; }
set_value() {
    host_value "document.getElementById('greet-input').value = $("$IT_PY" -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$1"); return true;" >/dev/null
}
# waits until the line shows TEXT (a JSON string)
shows() {
    CMD_WANT_TEXT=$1
    it_poll 20 '[[ $(message) == "$CMD_WANT_TEXT" ]]'
}

it_expect "the window can take the keys" it_activate "$CMD_WIN"
click "#greet-input"
xdotool type --delay 40 'Ada'
it_expect "typed into the name field" it_poll 10 '[[ $(typed_value) == "\"Ada\"" ]]'
xdotool key Return
it_expect "Enter submits: the line shows the name" shows '"Ada"'
it_expect "and the page did not navigate" test "$(host_value 'return location.href')" = "\"$APP/index.html\""

set_value ''
click "#greet-form button"
it_expect "the button submits an empty name: the line becomes empty" shows '""'

set_value '<b>bold</b> & <img src=x onerror=alert(1)>'
click "#greet-input"
xdotool key Return
it_expect "markup comes back as text" shows '"<b>bold</b> & <img src=x onerror=alert(1)>"'
it_expect "and no element was made of it" test "$(message_children)" = 0

set_value '你好，世界 — Ünïcödé 🎲'
click "#greet-form button"
it_expect "Chinese and other scripts come back unchanged" shows '"你好，世界 — Ünïcödé 🎲"'

IT_CASE=names
cmd_same '"Greet" is not "greet"' "$(host_invoke '"Greet"' '{name: "x"}')" '{"error": "Command Greet not found"}'
it_expect "a rejected call leaves the line as it was" test "$(message)" = '"你好，世界 — Ünïcödé 🎲"'

it_finish
