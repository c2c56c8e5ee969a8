#!/usr/bin/env bash
# Page commands and the built-in content over WebView2, with the program as built under Wine
# and the stand-in engine (fake_engine.cpp) playing the pages: the page script the program adds
# to every document, the calls the pages post and the program's answers (page_calls.py), the
# calling page told from the address the engine reports, never from the message, and the
# application's own pages served from its origin. A second run goes from page to page: frames'
# calls refused, a top-level maker page's granted, and a gone page's late message not answered.
#
#   test_page_calls.sh VELMORIA_EXE FAKE_RUNTIME_DLL VERSION UI_DIR
set -uo pipefail
here=$(dirname "$0")
source "$here/wine.sh"
source "$here/program.sh"
exe=$1 fake_runtime=$2 version=$3 ui=$4
python=/usr/bin/python3
own=https://velmoria.localhost

desktop_start
program_install "$exe" "$fake_runtime"
"$python" "$here/page_calls.py" messages "$WORK/messages"
calls=$(wc -l <"$WORK/messages")
cat >"$WORK/requests" <<REQUESTS
GET $own/index.html
GET $own/index.html?from=menu#top
GET $own/assets/shell.svg
HEAD $own/main.js
GET $own/nothing-here.html
GET $own/
GET $own/../index.html
POST $own/index.html
- $own/index.html?method=unreadable
GET https://game.velmoria.example/qelt/client/login.php
REQUESTS

cat >"$WORK/new-windows" <<NEW_WINDOWS
https://game.velmoria.example/qelt/pay.php gesture
https://ads.example/popup
file:///C:/Windows/System32/calc.exe gesture
NEW_WINDOWS

start_program FAKE_WEBVIEW2_MESSAGES="$WORK/messages" FAKE_WEBVIEW2_REQUESTS="$WORK/requests" \
    FAKE_WEBVIEW2_NEW_WINDOWS="$WORK/new-windows" FAKE_WEBVIEW2_SCRIPT_OUT="$WORK/script.js"
check "the program serves its content and answers the pages' calls" \
    poll 60 '[[ $(engine_count "^response ") == 10 ]]'
poll 20 '[[ $(engine_count "^new window ") == 3 ]]'
main=$(window Velmoria)

script_first() {
    local first
    first=$(engine_log | grep -m1 -E '^(document script|navigate)')
    [[ $first == "document script "* ]] || { log "first: $first"; return 1; }
}
check "the page script is added to every document before the first page loads" script_first
check "...and carries calls over the web view's message channel" \
    grep -q "window.chrome.webview" "$WORK/script.js"
first_document() { engine_log | grep -m1 -E '^document [a-z]+://'; }
check "the first page has the page API: it loads once the script's completion has come" \
    grep -q " with the page API\$" <(first_document)
check "the content filter covers the application's origin and nothing else" \
    test "$(engine_log | sed -n 's/^filter //p')" = "$own/* 0"

tr -d "\r" <"$WORK/stderr" >"$WORK/engine.log"
"$python" "$here/page_calls.py" check "$WORK/engine.log" "$version"
check "every call is answered as the calling page deserves (lines above)" test $? -eq 0

# response_of URI: "STATUS REASON HEADERS LENGTH SHA256" of the request's answer.
response_of() { engine_log | sed -n "s|^response $1 ||p" | head -1; }
served() {
    local file=$ui/$2 type=$3
    test "$(response_of "$1")" = \
        "200 OK Content-Type: $type|Cache-Control: no-store $(stat -c %s "$file") $(sha256sum <"$file" | cut -d' ' -f1)"
}
check "the start page is served with its own bytes" \
    served "$own/index.html" index.html "text/html; charset=utf-8"
check "...whatever query or fragment the address carries" \
    served "$own/index.html?from=menu#top" index.html "text/html; charset=utf-8"
check "an image is served with its type" \
    served "$own/assets/shell.svg" assets/shell.svg "image/svg+xml; charset=utf-8"
check "a HEAD request is answered like a GET" \
    served "$own/main.js" main.js "text/javascript; charset=utf-8"
for path in nothing-here.html "" ../index.html; do
    check "/$path is not found" grep -q "^404 Not Found " <(response_of "$own/$path")
done
post_refused() { engine_log | grep "^response $own/index.html " | tail -1 | grep -q " 405 Method Not Allowed "; }
check "other methods are refused" post_refused
check "a request whose method cannot be read is left to the engine" \
    test "$(response_of "$own/index.html?method=unreadable")" = none
check "no request leaves a string of the engine's unfreed" \
    test "$(engine_log | grep '^request ' | grep -vc ' left 0 strings$')" = 0
check "other sites' requests are left to the engine" \
    test "$(response_of https://game.velmoria.example/qelt/client/login.php)" = none

check "no page opens a second window of the engine" \
    test "$(engine_log | grep -c '^new window .* handled$')" = 3
check "a web address the player clicked opens in the default browser, nothing else does" \
    poll 20 "[[ \$(cat $WORK/opened 2>/dev/null) == https://game.velmoria.example/qelt/pay.php ]]"
check "a page's mail address reaches the mail program without its attachments" \
    poll 20 "[[ \$(cat $WORK/mailed 2>/dev/null) == 'mailto:player@example.org?subject=Hi' ]]"

# Whether the window's outer frame is at the top left of the screen, within the 2 pixels by which
# Wine's idea of the frame and openbox's differ.
placed_top_left() {
    local x y w h left right top bottom
    read -r x y w h < <(client_geometry "$1")
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
    ((x - left >= 0 && x - left <= 2 && y - top >= 0 && y - top <= 2))
}
check "placement:move_to top_left moves the window's frame to the top left of the monitor" \
    poll 10 "placed_top_left $main"
check "the program runs on after $calls messages" bash -c "! [[ -f $WORK/status ]]"
"$WINESERVER" -k
wait "$PROGRAM" 2>/dev/null

log "pages that go on to others: frames, and a message of a document that has gone"
"$python" "$here/page_calls.py" documents "$WORK/documents"
start_program FAKE_WEBVIEW2_MESSAGES="$WORK/documents"
last_answer="\"frame\":\"$(printf '3%.0s' {1..32})\",\"sequence\":2}"
check "the pages' calls are answered up to the last page's" \
    poll 60 "engine_has -F '$last_answer'"
frames_heard() { ! engine_has "^frame message nobody hears"; }
check "every frame's message reaches the program" frames_heard
tr -d "\r" <"$WORK/stderr" >"$WORK/documents.log"
"$python" "$here/page_calls.py" check-documents "$WORK/documents.log" "$version"
check "frames are refused, top-level pages keep their grants, a gone page is not answered" \
    test $? -eq 0
unregister_runtimes
finish
