#!/usr/bin/env bash
# Page menus of the Windows program, with the program as built under Wine and the stand-in engine
# (fake_engine.cpp) playing the application's own page: the calls it posts and what must come
# back are in page_menus.py. This script clicks an entry of the window's menu, presses an entry's
# accelerator and chooses an entry of the popup menu, and page_menus.py checks what reached the
# page, the check entry's mark flipped first.
#
#   test_page_menus.sh VELMORIA_EXE FAKE_RUNTIME_DLL
set -uo pipefail
here=$(dirname "$0")
source "$here/wine.sh"
source "$here/program.sh"
exe=$1 fake_runtime=$2
python=/usr/bin/python3

desktop_start
program_install "$exe" "$fake_runtime"
"$python" "$here/page_menus.py" messages "$WORK/messages"

# click_bar_item X: clicks the menu bar, X pixels from the left, at the top of the window.
click_bar_item() {
    local x y w h
    read -r x y w h < <(client_geometry "$main")
    xdotool mousemove $((x + $1)) $((y + 8)) click 1
}
popups() { xwininfo -root -children | grep -c '"velmoria.exe"'; }

start_program FAKE_WEBVIEW2_MESSAGES="$WORK/messages"
poll 60 '[[ -n $(window Velmoria) ]]'
main=$(window Velmoria)

log "the window's menu"
# Wine keeps a window's menu to its own process (no other program can read it), so the menu is
# seen where it takes room: the web view's bounds lose the menu bar's height.
check "the installed menu takes room above the web view" \
    poll 30 '[[ $(last_bounds) != "0 0 600 430" && $(last_bounds) == "0 0 600 "* ]]'
xdotool windowactivate --sync "$main"
before=$(popups)
click_bar_item 15
check "clicking Game opens its menu" poll 10 '(($(popups) > before))'
xdotool key Down Down Return
check "choosing Reload delivers it to the page" poll 10 '(($(deliveries) == 1))'
xdotool windowactivate --sync "$main"
xdotool key ctrl+shift+u
check "Mute's accelerator delivers it while the window has focus" poll 10 '(($(deliveries) == 2))'
check "...typed into the engine's page window and handed over by AcceleratorKeyPressed" \
    engine_has -x "key 0x55 handled"

log "a popup menu"
# The page's popup answers a click in the page, while the pointer is over the window.
check "(the page has made its popup menu)" poll 40 "call_answered 12"
read -r x y w h < <(client_geometry "$main")
xdotool windowactivate --sync "$main" mousemove $((x + w / 2)) $((y + h / 2)) click 1
touch "$WORK/clicked"
check "the page pops a menu up" poll 30 "call_answered 13"
check "...a Win32 popup menu at the pointer" poll 10 '(($(popups) > before))'
xdotool key Down Down Return
check "choosing Second delivers it to the page" poll 10 '(($(deliveries) == 3))'

log "the menu released"
check "the page releases its menu" poll 40 "call_answered 15"
check "...and the web view has the whole client area again" \
    poll 10 '[[ $(last_bounds) == "0 0 600 430" ]]'

tr -d "\r" <"$WORK/stderr" >"$WORK/engine.log"
"$python" "$here/page_menus.py" check "$WORK/engine.log"
check "every call is answered as above, and the choices delivered exactly as above" test $? -eq 0
check "the program runs on" bash -c "! [[ -f $WORK/status ]]"
unregister_runtimes
finish
