#!/usr/bin/env bash
# The window and path commands a page calls, with the program as built under Wine and the
# stand-in engine (fake_engine.cpp) posting the application's own page's calls: what comes back
# is checked against what X shows of the window and the screen and what the Wine prefix holds
# (page_services.py has the cases). Three runs: the window as the program first shows it, the
# window after the game page, maximized by the program and then toggled by the page, and a tray
# icon of the page's own beside the program's, looked at in the notification area (taskbar.exe)
# while the page waits.
#
#   test_page_services.sh VELMORIA_EXE FAKE_RUNTIME_DLL IDENTIFIER TASKBAR_EXE PROBE_EXE
set -uo pipefail
here=$(dirname "$0")
source "$here/wine.sh"
source "$here/program.sh"
source "$here/tray.sh"
exe=$1 fake_runtime=$2 identifier=$3 taskbar=$4 probe=$5
python=/usr/bin/python3
cases() { "$python" "$here/page_services.py" "$@"; }
pointer_x=123 pointer_y=45

desktop_start
program_install "$exe" "$fake_runtime"
xdotool mousemove "$pointer_x" "$pointer_y"

answered() { (($(engine_count "^post ") >= $1)); }
maximized() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED; }

# facts WINDOW: what X and the prefix say, for page_services.py.
facts() {
    local x y w h left right top bottom shown=false
    read -r x y w h < <(client_geometry "$1")
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | tr -d ',' |
        awk '{print $3, $4, $5, $6}')
    mapped "$1" && shown=true
    printf '{"client": [%d, %d, %d, %d], "extents": [%d, %d, %d, %d], "screen": [%d, %d],' \
        "$x" "$y" "$w" "$h" "$left" "$right" "$top" "$bottom" "$SCREEN_WIDTH" "$SCREEN_HEIGHT"
    printf ' "pointer": [%d, %d], "mapped": %s,' "$pointer_x" "$pointer_y" "$shown"
    printf ' "cwd": "%s", "user": "%s", "prefix": "%s", "identifier": "%s"}' \
        "$PWD" "$(id -un)" "$WINEPREFIX" "$identifier"
}

# in_front WINDOW TITLE: X has the window active, and Wine has it in front (Wine hears of a focus
# the window manager gave from its own events, a moment later, in the process that owns the window).
in_front() {
    [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]] && "$WINE" "$probe" foreground "$2" 2>/dev/null
}

# put_in_front WINDOW TITLE GATE: once the page's calls before GATE are answered, gives the
# window the focus and lets the page go on once Wine agrees.
put_in_front() {
    poll 60 "call_answered $(cases before login "$3")" &&
        xdotool windowactivate --sync "$1" 2>/dev/null &&
        poll 30 "in_front $1 '$2'" &&
        touch "$WORK/$3"
}

# run_cases RUN WINDOW: checks the run's answers.
run_cases() {
    tr -d "\r" <"$WORK/stderr" >"$WORK/$1.log"
    cases check "$1" "$WORK/$1.log" "$(facts "$2")"
    check "every call of the $1 run is answered as it should be (lines above)" test $? -eq 0
}

log "the window as the program first shows it"
cases messages login "$WORK/login.messages"
start_program FAKE_WEBVIEW2_MESSAGES="$WORK/login.messages"
# Openbox gives the focus to Wine's notification area when it shows, after the program's window.
poll 60 '[[ -n $(window Velmoria) ]] && [[ -n $(tray_window) ]] && mapped $(tray_window)'
check "(the program's window has the focus)" \
    put_in_front "$(window Velmoria)" Velmoria window-in-front.gate
check "(Wine's notification area has it)" \
    put_in_front "$(tray_window)" "Wine System Tray" other-in-front.gate
check "the page's calls are answered" poll 60 "answered $(cases count login)"
title=$(cases title)
check "set_title gives the window the title X shows" poll 10 '[[ -n $(window "$title") ]]'
main=$(window "$title")
run_cases login "$main"
check "the program runs on" bash -c "! [[ -f $WORK/status ]]"
"$WINESERVER" -k
wait "$PROGRAM" 2>/dev/null

log "the window after the game page"
cases messages game "$WORK/game.messages"
start_program FAKE_WEBVIEW2_MESSAGES="$WORK/game.messages" FAKE_WEBVIEW2_NEXT_PAGE="$game_page"
check "the page's calls are answered" poll 90 "answered $(cases count game)"
game=$(xdotool search --onlyvisible --name 'Velmoria' 2>/dev/null | head -1)
check "toggle_maximize leaves the window unmaximized in X too" \
    poll 10 "[[ -n '$game' ]] && ! maximized $game"
check "...smaller than the screen" poll 10 '(($(client_size "$game" | cut -d" " -f1) < SCREEN_WIDTH))'
run_cases game "$game"
check "the program runs on" bash -c "! [[ -f $WORK/status ]]"
"$WINESERVER" -k
wait "$PROGRAM" 2>/dev/null

log "a page's tray icon beside the program's"
# The program's icon is number 1; the pages' count from 0x101.
has_icon() { "$WINE" "$taskbar" has "$1" 2>/dev/null; }
cases messages tray "$WORK/tray.messages"
start_program FAKE_WEBVIEW2_MESSAGES="$WORK/tray.messages"
check "the page makes its icon" poll 60 "answered 3"
check "a second icon is in the notification area" poll 10 "has_icon 0x101"
check "...beside the program's" has_icon 1
touch "$WORK/made.gate"
check "the page hides its icon" poll 30 "answered 4"
check "a hidden icon leaves the notification area" poll 10 "! has_icon 0x101"
touch "$WORK/hidden.gate"
check "the page shows it again and changes its tooltip" poll 30 "answered 6"
check "it is back in the notification area" poll 10 "has_icon 0x101"
touch "$WORK/shown.gate"
check "the page removes its icon" poll 30 "answered 8"
check "the removed icon has left the notification area" poll 10 "! has_icon 0x101"
check "the program's icon stays" has_icon 1
tr -d "\r" <"$WORK/stderr" >"$WORK/tray.log"
cases check tray "$WORK/tray.log" '{}'
check "every call of the tray run is answered as it should be (lines above)" test $? -eq 0
check "the program runs on" bash -c "! [[ -f $WORK/status ]]"
unregister_runtimes
finish
