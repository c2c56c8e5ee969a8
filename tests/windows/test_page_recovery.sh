#!/usr/bin/env bash
# A page that cannot be shown, over the stand-in engine: a navigation that fails (a refused
# connection, an untrusted certificate, a server error on the login page) shows the error page
# from the program's own origin, naming the cause; the program retries the failed address by
# itself (2 s, then 4 s, ...) and when the player reloads the error page (its button, F5, Ctrl+R:
# the page reloads itself), and the page loads once the failure stops. A certificate failure is
# never passed over: every try goes to the same https address. A render process that ends is
# reloaded three times in a minute; the fourth end shows the error page, whose reload brings the
# page back.
#
#   test_page_recovery.sh VELMORIA_EXE FAKE_RUNTIME_DLL
set -uo pipefail
source "$(dirname "$0")/wine.sh"
source "$(dirname "$0")/program.sh"
exe=$1 fake_runtime=$2
login=https://game.velmoria.example/qelt/client/login.php
error_page=https://velmoria.localhost/load-error.html

desktop_start
program_install "$exe" "$fake_runtime"

# The player reloads the error page once it shows.
printf 'await /load-error.html\nreload\n' >"$WORK/player"

end_program() {
    "$WINE" taskkill /f /im velmoria.exe >/dev/null 2>&1
    wait "$PROGRAM" 2>/dev/null
}
# run_with FAILURES-LINE [SETTING=VALUE...]: the program with the login page failing so.
run_with() {
    printf '%s\n' "$1" >"$WORK/failures"
    shift
    start_program FAKE_WEBVIEW2_FAILURES="$WORK/failures" "$@"
}
navigations() { engine_log | sed -n 's/^navigate //p'; }
count_of() { engine_count "^$1\$"; }
# served CAUSE: the error page for CAUSE was loaded, answered by the program's content filter.
served() {
    engine_has -x "loaded $error_page?cause=$1" &&
        engine_has "^response $error_page?cause=$1 200 OK Content-Type: text/html; charset=utf-8|"
}
# The first address the program asked for after the error page's reload was cancelled.
after_reload() {
    local log
    log=$(engine_log)
    awk '/^navigation cancelled / {seen = 1} seen && /^navigate / {print; exit}' <<<"$log"
}
# How many times the login page was asked for before the error page first was.
logins_before_error_page() {
    navigations | awk -v error_page="$error_page" -v login="$login" '
        index($0, error_page) == 1 {exit} $0 == login {n++} END {print n + 0}'
}

run_with "$login 12 2" FAKE_WEBVIEW2_DIALOGS="$WORK/player"
check "a refused connection shows the error page from the program's own origin, naming it" \
    poll 60 'served no_connection'
check "...whose reload (its button, F5, Ctrl+R) goes to the failed address instead" \
    poll 30 '[[ $(after_reload) == "navigate $login" ]]'
check "...and the retry of its own after the second failure reaches the page, which loads" \
    poll 60 '[[ $(count_of "loaded $login") == 1 && $(count_of "failed $login 12") == 2 ]]'
check "...after three tries of the address, the error page between them" \
    test "$(navigations | grep -cx "$login") $(navigations | grep -c "^$error_page?cause=no_connection\$")" = "3 2"
end_program

run_with "$login 5"
check "an untrusted certificate shows the error page naming it" poll 60 'served tls'
check "...and is never passed over: the retries go to the same https address" \
    poll 60 '[[ $(navigations | grep -cx "$login") -ge 3 ]]'
check "...which never loads, and nothing else is asked for" \
    test "$(count_of "loaded $login") $(navigations | grep -vx -e "$login" -e "$error_page?cause=tls" | wc -l)" = "0 0"
end_program

run_with "$login http=503 1"
check "a server error on the login page shows the error page naming it" poll 60 'served server_error'
check "...and the retry loads the page once the server answers" \
    poll 60 '[[ $(count_of "loaded $login") == 1 ]]'
end_program

start_program FAKE_WEBVIEW2_PROCESS_FAILED=1x4 FAKE_WEBVIEW2_DIALOGS="$WORK/player"
check "a render process that ends four times in a minute: the fourth time, the error page" \
    poll 60 'served page_crashed'
check "...the first three times, the page was loaded again" \
    test "$(count_of "process failed 1") $(logins_before_error_page)" = "4 4"
check "...whose reload loads the page again" \
    poll 30 '[[ $(after_reload) == "navigate $login" && $(count_of "loaded $login") == 5 ]]'
check "...and the window stays" test -n "$(window Velmoria)"
end_program
unregister_runtimes
finish
