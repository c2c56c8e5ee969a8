#!/usr/bin/env bash
# How the program gets its web view, and gets it back, with the stand-in engine failing as a
# real one can: a failed controller creation is tried again from a new environment, up to three
# times, and then ends the start-up with the fatal error; a failure that says the runtime's state
# forbids it (ERROR_INVALID_STATE: another process holds the user-data folder with other
# options) is not tried again; the other steps' failures end the start-up at once. The player is
# told in a box. A page whose render process (or a frame's) ends is loaded again, one that hangs
# once the hang has lasted; when the browser process ends, a new environment and web view go
# back to the last address once its processes have gone, muted if the page was, and when none
# can be made the player is told; other processes' failures are left to the runtime. Completions
# come late and out of order, so
# nothing here leans on the order of the engine's callbacks.
#
#   test_web_view_start.sh VELMORIA_EXE FAKE_RUNTIME_DLL
set -uo pipefail
source "$(dirname "$0")/wine.sh"
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/tray.sh"
exe=$1 fake_runtime=$2
fatal="error while running the application: cannot create the web view"

desktop_start
program_install "$exe" "$fake_runtime"

# run_with FAILURES: starts the program with controller creations failing as FAILURES says.
run_with() {
    start_program FAKE_WEBVIEW2_LATE=200 FAKE_WEBVIEW2_CONTROLLER_FAILURES="$1"
}
environments() { engine_count '^environment$'; }
# end_program: ends the running program as the task manager would.
end_program() {
    "$WINE" taskkill /f /im velmoria.exe >/dev/null 2>&1
    wait "$PROGRAM" 2>/dev/null
}
fatal_error() { tr -d '\r' <"$WORK/stderr" | grep -v '^engine: ' | tail -1; }

run_with 2
check "two failed controller creations: the third, from a third environment, loads the page" \
    poll 60 '[[ $(engine_count "^navigate ") == 1 ]]'
check "...each after a failure and in an environment of its own" \
    test "$(engine_count '^controller fails 0x80004005$') $(environments)" = "2 3"
check "...and the window shows" poll 20 '[[ -n $(window Velmoria) ]]'
end_program

run_with 3
answer_box Velmoria
check "a third failure ends the start-up with status 1, once its box is answered" \
    poll 60 'ended_with 1'
check "...naming the engine's error" test "$(fatal_error)" = "$fatal: 0x80004005"
check "...after three environments, and without a page" \
    test "$(environments) $(engine_count '^navigate ')" = "3 0"

run_with 1:0x8007139F
answer_box Velmoria
check "ERROR_INVALID_STATE ends the start-up at once" poll 60 'ended_with 1'
check "...naming it" test "$(fatal_error)" = "$fatal: 0x8007139F"
check "...with no second environment" test "$(environments)" = 1

# Every other step of making the web view: its failure is the fatal error, told in a box. (The
# table comes on its own descriptor: the program must not read it.)
while read -r step error <&4; do
    start_program FAKE_WEBVIEW2_LATE=200 FAKE_WEBVIEW2_FAIL_STEP="$step"
    check "$step failing: a box tells the player" answer_box Velmoria
    check "...then the start-up ends with status 1, naming the engine's error" \
        eval 'poll 60 "ended_with 1" && [[ $(fatal_error) == "$error: 0x80004005" ]]'
done 4<<'STEPS'
environment error while running the application: cannot start the web view
web_view error while running the application: cannot create the web view
document_script error while running the application: cannot create the web view
navigate error while running the application: cannot create the web view
STEPS
login_page=https://game.velmoria.example/qelt/client/login.php
next_page=https://game.velmoria.example/qelt/client/next.php
loads() { engine_count "^loaded $1\$"; }

# fail_process KIND[@MS] [SETTING=VALUE...]: the program on its second page, when a process of
# KIND fails (1.5 s after that page has loaded, unless MS says otherwise).
fail_process() {
    local kind=${1%@*} when=1500
    [[ $1 == *@* ]] && when=${1#*@}
    shift
    start_program FAKE_WEBVIEW2_LATE=200 FAKE_WEBVIEW2_NEXT_PAGE="$next_page" \
        FAKE_WEBVIEW2_PROCESS_FAILED="$kind@$when" "$@"
    poll 60 '[[ $(engine_count "^process failed $kind\$") -ge 1 ]]'
}

# The program asks for the last page again.
again() { engine_count "^navigate $next_page\$"; }

fail_process 1
check "the render process ends: the page is loaded again" \
    poll 30 '[[ $(again) == 1 && $(loads "$next_page") == 2 ]]'
check "...with the page API" \
    test "$(engine_log | grep -E '^document [a-z]+://' | tail -1)" = "document $next_page with the page API"
end_program

# The engine reports a busy page every 2 s until it answers. A busy spell of 7 s is waited for; a
# hang that lasts is a dead page, loaded again (under the same budget as a render process's end).
fail_process 2 FAKE_WEBVIEW2_BUSY_FOR=7000
check "a page busy for a while is reported unresponsive again and again" \
    poll 30 'engine_has -x "page answers again"'
check "...and waited for: it is not loaded again" \
    test "$(again) $(loads "$next_page") $(engine_count '^process failed 2$')" = "0 1 4"
end_program

fail_process 2
check "a page that stays hung is loaded again" \
    poll 40 '[[ $(again) == 1 && $(loads "$next_page") == 2 ]]'
reports_before_reload() {
    engine_log | awk -v page="navigate $next_page" '$0 == page {exit} /^process failed 2$/ {n++} END {print n + 0}'
}
check "...once the hang has lasted, not at the first report" test "$(reports_before_reload)" -ge 4
check "...and the new document's page answers" poll 10 'engine_has -x "page answers again"'
end_program

fail_process 3
check "a frame's render process ends: the page is loaded again, as after a crash" \
    poll 30 '[[ $(again) == 1 && $(loads "$next_page") == 2 ]]'
end_program

# The browser process's end takes the web view; its processes take a while more to go, and until
# they have (BrowserProcessExited) no new environment on the same folder can make a web view.
start_program FAKE_WEBVIEW2_LATE=200 FAKE_WEBVIEW2_NEXT_PAGE="$next_page" \
    FAKE_WEBVIEW2_PROCESS_FAILED=0@12000
poll 20 '[[ -n $(window Velmoria) ]]'
choose 3
check "(the tray's 静音模式 mutes the page)" poll 10 'engine_has -x "muted 1"'
poll 30 '[[ $(engine_count "^process failed 0$") == 1 ]]'
check "the browser process ends: a new environment and web view" \
    poll 30 '[[ $(environments) == 2 && $(engine_count "^closed$") == 1 ]]'
check "...made once its processes have gone" \
    test "$(engine_log | grep -E -m2 '^(environment|event BrowserProcessExited)$' | tail -1)" = "event BrowserProcessExited"
check "...go back to the last address, with the page API" \
    poll 30 '[[ $(loads "$next_page") == 2 && $(engine_log | grep -E "^document [a-z]+://" | tail -1) == "document $next_page with the page API" ]]'
check "...muted still, as the tray says" test "$(engine_count '^muted 1$')" = 2
check "...and the window stays" test -n "$(window Velmoria)"
end_program

# When the browser cannot be started again, the blank window would stay for good: the player is
# told in a box, and the program ends.
fail_process 0 FAKE_WEBVIEW2_NO_RESTART=1
main=$(window Velmoria)
boxes() { xdotool search --onlyvisible --name '^Velmoria$' 2>/dev/null; }
check "a browser process that cannot start again: a box tells the player" \
    poll 30 '[[ $(boxes | wc -l) == 2 ]]'
check "...after three tries" test "$(environments)" = 4
box=$(boxes | grep -vx "$main" | tail -1)
[[ -n $box ]] && xdotool windowactivate --sync "$box" key Return
check "...which, answered, ends the program with status 1" poll 20 'ended_with 1'
end_program

fail_process 6
sleep 2
check "a GPU process's end is left to the runtime" \
    test "$(environments) $(again) $(loads "$next_page")" = "1 0 1"
end_program
unregister_runtimes
finish
