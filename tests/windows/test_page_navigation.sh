#!/usr/bin/env bash
# Navigations of the top-level page as the runtime makes them, over the stand-in engine: each
# takes time to commit (the old document stays, and answers, until its ContentLoading), a newer
# one replaces the one in flight, and some never commit at all: a link to a file (a download)
# and a 204 answer end unsuccessfully, as aborted, with the page unchanged. None of those is a
# failure: the game page stays, with no error page and no reload, and the page keeps what it
# registered (its event listener goes on hearing its events) until a new document really comes.
#
#   test_page_navigation.sh VELMORIA_EXE FAKE_RUNTIME_DLL
set -uo pipefail
here=$(dirname "$0")
source "$here/wine.sh"
source "$here/program.sh"
exe=$1 fake_runtime=$2
own=https://velmoria.localhost/index.html
files=https://game.velmoria.example/qelt/files
download=$files/client-patch.zip
no_content=$files/ping.php
slow=https://game.velmoria.example/qelt/client/shop.php
replacement=https://game.velmoria.example/qelt/client/bag.php
error_page=https://velmoria.localhost/load-error.html

desktop_start
program_install "$exe" "$fake_runtime"

end_program() {
    "$WINE" taskkill /f /im velmoria.exe >/dev/null 2>&1
    wait "$PROGRAM" 2>/dev/null
}

# How the pages' navigations end.
printf '%s download\n%s no-content\n' "$download" "$no_content" >"$WORK/answers"
# Navigations take 1.5 s from their start to their document.
run_with_page() {
    start_program FAKE_WEBVIEW2_COMMIT_AFTER=1500 FAKE_WEBVIEW2_FAILURES="$WORK/answers" \
        FAKE_WEBVIEW2_NEXT_PAGE="$1" FAKE_WEBVIEW2_MESSAGES="$WORK/messages"
}
navigations() { engine_log | sed -n 's/^navigate //p'; }

log "on the game page, navigations that never commit and one replaced in flight"
# Each waits for the one before to end: a late engine takes up to a second and a half more.
cat >"$WORK/messages" <<MESSAGES
wait 4000
go $download
wait 4000
go $no_content
wait 4000
go $slow
wait 300
go $replacement
MESSAGES
run_with_page "$game_page"
check "a link to a file starts a download, the navigation ending aborted" \
    poll 60 'engine_has -x "download $download"'
check "a 204 answer ends the same way" poll 30 'engine_has -x "no content $no_content"'
check "a navigation still in flight is replaced by a newer one" \
    poll 30 'engine_has -x "navigation replaced $slow" && engine_has -x "loaded $replacement"'
sleep 3
check "...none shows the error page or reloads: the program asked for the login page alone" \
    test "$(navigations | tr '\n' ' ')" = "https://game.velmoria.example/qelt/client/login.php "
check "...and the game page loaded once, with nothing between it and the newer page" \
    test "$(engine_log | grep -E '^(loaded|failed) ' | tail -2 | tr '\n' ' ')" = "loaded $game_page loaded $replacement "
check "...the window still shows" test -n "$(window "$game_title")"
end_program

log "the application's own page, with an event listener, while it navigates"
frame=0123456789abcdef0123456789abcdef
message() { printf '%s\t{"frame":"%s","sequence":%d,"path":"%s","body":%s}\n' "$own" "$frame" "$@"; }
emit() { message "$1" invoke "\"{\\\"id\\\":$1,\\\"cmd\\\":\\\"event:emit\\\",\\\"args\\\":{\\\"event\\\":\\\"score\\\",\\\"payload\\\":$2}}\""; }
{
    echo "wait 4000"
    message 1 features '"{}"'
    message 2 invoke '"{\"id\":2,\"cmd\":\"event:listen\",\"args\":{\"event\":\"score\",\"handler\":3,\"frame\":\"'"$frame"'\"}}"'
    echo "go $download"
    echo "wait 4000"
    emit 3 1
    echo "go $no_content"
    echo "wait 4000"
    emit 4 2
    echo "go $slow"
    echo "wait 300"
    emit 5 3
    echo "wait 4000"
    emit 6 4
} >"$WORK/messages"
run_with_page "$own"
# The payloads of the events delivered to the listener, in order.
payloads() { engine_log | sed -n 's/^post .*"items":\[{"handler":3,.*"payload":\([0-9]*\)}}\]}$/\1/p' | tr '\n' ' '; }
check "the page's listener hears its events after a download and a 204 answer" \
    poll 60 '[[ $(payloads) == "1 2 "* ]]'
check "...and while the next page is on its way, until that page's document comes" \
    poll 30 'engine_has -x "loaded $slow" && [[ $(payloads) == "1 2 3 " ]]'
gone_unheard() { [[ $(payloads) == "1 2 3 " ]] && ! call_answered 6; }
sleep 5
check "...and no more once it has gone: its later call is neither run nor answered" gone_unheard
check "...and no error page anywhere" bash -c "! grep -q 'navigate $error_page' '$WORK/stderr'"
end_program
unregister_runtimes
finish
