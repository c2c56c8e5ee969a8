#!/usr/bin/env bash
# The pages' own alert and confirm boxes on Windows, with the program as built under Wine and the
# stand-in engine (fake_engine.cpp) playing the pages: the application's own page, which may use
# the dialog service, gets the service's boxes for them (its texts and buttons, read from the box
# by probe.exe, answered with the keyboard), confirm answers the page true or false, and its
# prompt gets a box of the host's own with a line to type in; the game service's page keeps the
# engine's own boxes.
#
#   test_script_dialogs.sh VELMORIA_EXE FAKE_RUNTIME_DLL PROBE_EXE
set -uo pipefail
here=$(dirname "$0")
source "$here/wine.sh"
source "$here/program.sh"
exe=$1 fake_runtime=$2 probe=$3
own_page=https://velmoria.localhost/index.html

desktop_start
program_install "$exe" "$fake_runtime"
cat >"$WORK/dialogs" <<EOF
go $own_page
confirm Keep the new look?
confirm Keep the new look?
alert Your settings were saved.
alert $(printf 'w%.0s' {1..5000})
prompt Name your hero:
go $game_page
confirm Leave the battle?
EOF

box_texts() { "$WINE" "$probe" texts "$1" 2>/dev/null | tr -d '\r'; }
# shows TITLE TEXT...: a box titled TITLE is on screen and holds every TEXT.
shows() {
    local title=$1 texts
    shift
    texts=$(box_texts "$title") || return 1
    for text; do
        grep -qxF "$text" <<<"$texts" || { log "no \"$text\" in the box: $texts"; return 1; }
    done
}
# box TITLE: the visible window titled TITLE that is not the program's main window.
box() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "$main" | head -1
}
# answer TITLE KEY...: brings the box to the front and types the keys.
answer() {
    local found
    found=$(box "$1")
    [[ -n $found ]] || return 1
    xdotool windowactivate --sync "$found"
    xdotool key "${@:2}"
}
answers() { engine_log | grep -E '^dialog (accepted|dismissed)$' | tr '\n' ' '; }

start_program FAKE_WEBVIEW2_DIALOGS="$WORK/dialogs"
poll 60 '[[ -n $(window Velmoria) ]]'
main=$(window Velmoria)
check "the program's window is shown" test -n "$main"
# The player is in the program: a page's box comes up only then.
xdotool windowactivate --sync "$main"
check "the game service's login page keeps the engine's own boxes" \
    poll 10 "engine_has -x 'default script dialogs 1'"
check "the application's own page gets the host's boxes instead" \
    poll 20 "engine_has -x 'default script dialogs 0'"

check "its confirm comes to the host" \
    poll 20 "engine_has -xF 'dialog confirm $own_page Keep the new look?'"
check "...as the dialog service's box: the product's title, the page's text, OK and Cancel" \
    poll 20 'shows Velmoria "Keep the new look?" OK Cancel'
answer Velmoria Tab Return
check "OK (chosen with Tab) answers the page true" \
    poll 20 '[[ $(answers) == "dialog accepted " ]]'
check "the second confirm shows the same box" poll 20 'shows Velmoria "Keep the new look?" OK Cancel'
# Wine's task dialogs ignore Escape when all their buttons are their own: Cancel is chosen, the
# default button, so that a key meant for something else never confirms.
answer Velmoria Return
check "Cancel (the default button) answers the page false" \
    poll 20 '[[ $(answers) == "dialog accepted dialog dismissed " ]]'
check "the page's alert shows its text with one OK button" \
    poll 20 'shows Velmoria "Your settings were saved." OK && ! box_texts Velmoria | grep -qx Cancel'
answer Velmoria Return
check "...and lets the page go on once answered" \
    poll 20 '[[ $(answers) == "dialog accepted dialog dismissed dialog dismissed " ]]'
# A box lays its text out whole on the UI thread: a text over the box's 4096 bytes is cut, not
# refused (probe.exe reads the first 1023 characters).
check "an alert of 5000 bytes still shows a box" \
    poll 20 'shows Velmoria "$(printf "w%.0s" {1..1023})" OK'
answer Velmoria Return
check "...and lets the page go on too" \
    poll 20 '[[ $(answers) == "dialog accepted dialog dismissed dialog dismissed dialog dismissed " ]]'
check "the page's prompt shows its text over a line to type in, with OK and Cancel" \
    poll 20 'shows Velmoria "Name your hero:" OK Cancel'
answer Velmoria End
xdotool type Ayla
xdotool key Return
check "...and answers the page with what was typed" \
    poll 20 'engine_has -x "dialog accepted Ayla"'

check "the game page's confirm is the engine's own" \
    poll 20 "engine_has -xF 'dialog shown by the engine confirm $game_page Leave the battle?'"
check "...with the engine's boxes switched back on for it" \
    test "$(engine_log | grep '^default script dialogs' | tail -1)" = "default script dialogs 1"
check "the program runs on" bash -c "! [[ -f $WORK/status ]]"
stop_pid "$PROGRAM"
unregister_runtimes
finish
