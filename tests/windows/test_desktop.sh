#!/usr/bin/env bash
# The Windows program as built, under Wine on Xvfb with openbox, over a stand-in web engine
# (fake_engine.cpp, registered as the installed WebView2 runtime; Wine has none): start-up,
# page loads, tray, close confirmation and the full-screen keys. What is checked is read from
# the X server, from the engine's log of what the program asked of it, and from what reaches
# the host; never from the program's own say-so.
#
#   test_desktop.sh VELMORIA_EXE FAKE_RUNTIME_DLL TASKBAR_EXE TASKBAR_LIST_DLL PROBE_EXE
#
# The tray icon and its menu are reached as tray.sh says. A task dialog with only its own buttons
# ignores Escape and its close button under Wine, so the decline button is chosen with Tab and
# Return.
set -uo pipefail
source "$(dirname "$0")/wine.sh"
source "$(dirname "$0")/program.sh"
source "$(dirname "$0")/tray.sh"
exe=$1 fake_runtime=$2 taskbar=$3 taskbar_list=$4 probe=$5
login_page=https://game.velmoria.example/qelt/client/login.php

desktop_start
program_install "$exe" "$fake_runtime"
# The stand-in taskbar list (taskbar_list.cpp) in place of Wine's; it logs to the program's stderr.
cp "$taskbar_list" "$WINEPREFIX/drive_c/taskbar_list.dll"
taskbar_class='HKLM\Software\Classes\CLSID\{56FDF344-FD6D-11d0-958A-006097C9A090}\InprocServer32'
reg add "$taskbar_class" /ve /t REG_SZ /d 'C:\taskbar_list.dll' /f
reg add "$taskbar_class" /v ThreadingModel /t REG_SZ /d Apartment /f
taskbar_marks() { tr -d '\r' <"$WORK/stderr" | sed -n 's/^taskbar: //p' | tr '\n' '|'; }
# marked MARKS: the taskbar has had these marks. The program marks the window after changing it,
# so they are waited for as X's state is.
marked() {
    local want=$1
    poll 10 '[[ $(taskbar_marks) == "$want" ]]' || { log "the taskbar's marks: $(taskbar_marks)"; return 1; }
}

has_state() { xprop -id "$1" _NET_WM_STATE | grep -q "$2"; }
allows() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q "$2"; }
active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }
iconic() { xprop -id "$1" WM_STATE | grep -q "window state: Iconic"; }
fullscreen() {
    has_state "$1" _NET_WM_STATE_FULLSCREEN &&
        [[ $(client_geometry "$1") == "0 0 $SCREEN_WIDTH $SCREEN_HEIGHT" ]]
}

# close_and_answer WINDOW accept|decline: asks to close the window and answers the box.
close_and_answer() {
    local box
    xdotool windowactivate --sync "$1"
    xdotool key alt+F4
    poll 10 '[[ -n $(window "请确认") ]]' || return 1
    box=$(window "请确认")
    xdotool windowactivate --sync "$box"
    [[ $2 == decline ]] && xdotool key Tab
    xdotool key Return
}

log "the login page"
# Wine keeps no AppUserModelID (its call is a stub), but its trace names the one the program gave.
start_program WINEDEBUG=-all,fixme+shcore
poll 60 '[[ -n $(window Velmoria) ]]'
main=$(window Velmoria)
check "the window is shown" test -n "$main"
check "its client area is 600 x 430" test "$(client_size "$main")" = "600 430"
check "its outer frame is centred on the screen" centred "$main"
check "it can be neither resized nor maximized yet" \
    bash -c "! xprop -id $main _NET_WM_ALLOWED_ACTIONS | grep -qE 'RESIZE|MAXIMIZE'"
check "the process has the application's AppUserModelID before the web view's runtime starts" \
    eval '[[ $(tr -d "\r" <"$WORK/stderr" | grep -E "AppUserModelID|^engine: environment" | head -1) == \
        *"SetCurrentProcessExplicitAppUserModelID L\"qelt.korvessa.example\""* ]]'
check "its web view loads the login page" \
    poll 10 "engine_has -xF 'navigate $login_page'"
check "...and fills the client area" test "$(last_bounds)" = "0 0 600 430"
check "the page-load hook blocks the context menu at the start and at the end of the load" \
    poll 10 '[[ $(engine_count "script .*contextmenu") == 2 ]]'
check "the tray icon is in the notification area" test -n "$(tray_window)"

"$WINE" "$taskbar" remove
check "(an icon lost when Explorer restarts leaves the notification area)" \
    poll 10 '[[ -z $(tray_window) ]] || ! mapped $(tray_window)'
"$WINE" "$taskbar" announce
check "the icon comes back when the new taskbar announces itself" \
    poll 10 '[[ -n $(tray_window) ]] && mapped $(tray_window)'

choose 1
check "游戏官网 opens the game's web site with the shell" \
    poll 20 "[[ -f $WORK/opened && \$(cat $WORK/opened) == https://game.velmoria.example/qelt/ ]]"
choose 2
sleep 1
check "全屏模式 does nothing on the login page" test "$(client_size "$main")" = "600 430"
choose 3
choose 3
check "静音模式 mutes the page, and again unmutes it" \
    poll 10 '[[ $(engine_log | grep "^muted" | tr "\n" " ") == "muted 1 muted 0 " ]]'
choose 4
check "刷新 reloads the page by script" \
    poll 10 "engine_has -xF 'script window.location.reload();'"
check "...and the reloaded page gets the hook again" \
    poll 10 '[[ $(engine_count "script .*contextmenu") == 4 ]]'

close_and_answer "$main" decline
check "declining the close box hides the window" poll 10 "! mapped $main"
check "...and the program and its page keep running" \
    bash -c "! [[ -f $WORK/status ]] && ! grep -q 'engine: closed' $WORK/stderr"
focus_moves=$(engine_count "^focus")
tray_click 1
check "a left click on the tray icon shows the window again" poll 10 "mapped $main"
check "...in front" poll 10 "active $main"
check "...with the keyboard focus in the page" poll 10 '(($(engine_count "^focus") > focus_moves))'
check "...where it was" centred "$main"
xdotool windowminimize --sync "$main"
check "(the window is minimized)" poll 10 "iconic $main"
focus_moves=$(engine_count "^focus")
tray_click 1
check "a left click on the tray icon restores a minimized window" \
    poll 10 "mapped $main && ! iconic $main"
check "...in front, with the keyboard focus in the page" \
    poll 10 'active $main && (($(engine_count "^focus") > focus_moves))'
close_and_answer "$main" decline
poll 10 "! mapped $main"
"$WINE" "$taskbar" keyselect 1
check "choosing the tray icon with the keyboard shows the window again, in front" \
    poll 10 "mapped $main && active $main"
close_and_answer "$main" accept
check "accepting the close box (Return picks 关闭游戏) ends the program with status 0" \
    poll 20 "ended_with 0"
check "...closing the web view" grep -q "engine: closed" "$WORK/stderr"
wait "$PROGRAM" 2>/dev/null

log "a game client page, on a runtime that cannot mute"
start_program FAKE_WEBVIEW2_NEXT_PAGE="$game_page" FAKE_WEBVIEW2_NO_MUTE=1
poll 60 '[[ -n $(window "$game_title") ]]'
game=$(window "$game_title")
check "the title names the server and gives the tips" test -n "$game"
check "the window is maximized" poll 10 "has_state $game _NET_WM_STATE_MAXIMIZED_VERT"
check "...and may be resized" allows "$game" _NET_WM_ACTION_RESIZE
check "...its web view filling it" \
    poll 10 '[[ "0 0 $(client_size $game)" == "$(last_bounds)" ]]'
xdotool windowactivate --sync "$game"
xdotool key F11
check "F11 switches to full screen on the whole monitor, without a frame" \
    poll 10 "fullscreen $game"
check "...the web view filling the monitor" \
    poll 10 '[[ $(last_bounds) == "0 0 $SCREEN_WIDTH $SCREEN_HEIGHT" ]]'
check "...marked full screen for the taskbar, and restored first, so that the taskbar gives way" \
    marked "full screen on $game_title, restored|"
xdotool key F11
check "F11 again leaves full screen, back to maximized" \
    poll 10 "! fullscreen $game && has_state $game _NET_WM_STATE_MAXIMIZED_VERT"
check "...the taskbar's mark taken away" \
    marked "full screen on $game_title, restored|full screen off $game_title, maximized|"
xdotool key F11
poll 10 "fullscreen $game"
xdotool key Escape
check "Escape leaves full screen" poll 10 "! fullscreen $game"
xdotool key Escape
sleep 1
check "Escape outside full screen changes nothing" \
    bash -c "! xprop -id $game _NET_WM_STATE | grep -q FULLSCREEN"
# A held key is one press, however often the keyboard repeats it.
xdotool keydown F11
out_of_fullscreen=0
for _ in 1 2 3 4 5 6 7 8; do
    sleep 0.2
    fullscreen "$game" || out_of_fullscreen=$((out_of_fullscreen + 1))
done
xdotool keyup F11
check "holding F11 down switches once" test "$out_of_fullscreen" -le 1
sleep 1
check "...and releasing it changes nothing" fullscreen "$game"
# The program's own box takes Escape and keeps F11 from the window behind it.
xdotool windowactivate --sync "$game"
xdotool key alt+F4
check "a close request in full screen brings up the close box" \
    poll 10 '[[ -n $(window "请确认") ]]'
xdotool windowactivate --sync "$(window "请确认")"
xdotool key F11
sleep 1
check "F11 while the box is open changes nothing: full screen, and the box still open" \
    eval 'fullscreen $game && [[ -n $(window 请确认) ]]'
xdotool key Escape
check "Escape reaches the box as its decline: the box goes and the window is hidden" \
    poll 10 "[[ -z \$(window 请确认) ]] && ! mapped $game"
tray_click 1
check "back from the tray, the window is still in full screen" \
    poll 10 "mapped $game && fullscreen $game"
xdotool windowactivate --sync "$game"
xdotool key Escape
check "with the box gone, Escape leaves full screen again" poll 10 "! fullscreen $game"
choose 3
sleep 1
check "静音模式 on a runtime that cannot mute changes nothing, and the program runs on" \
    bash -c "! grep -q 'engine: muted' $WORK/stderr && ! [[ -f $WORK/status ]]"
choose 2
check "全屏模式 switches the game window to full screen" poll 10 "fullscreen $game"
choose "$tray_menu_entries"
check "退出, the last of five entries, ends the program with status 0 and no close box" \
    poll 20 'ended_with 0 && [[ -z $(window "请确认") ]]'
wait "$PROGRAM" 2>/dev/null

log "F11 held by another program (probe.exe)"
held() { ! "$WINE" "$probe" free "$1"; }
"$WINE" "$probe" hold 0x7A >"$WORK/holder" 2>/dev/null &
holder=$!
poll 30 "grep -q held $WORK/holder"
start_program FAKE_WEBVIEW2_NEXT_PAGE="$game_page"
poll 60 '[[ -n $(window "$game_title") ]]'
game=$(window "$game_title")
check "the game page still takes Escape" poll 10 "held 0x1B"
stop_pid "$holder"
choose 4
check "...and, once F11 is let go, takes it at the next game page" poll 20 "held 0x7A"
xdotool windowactivate --sync "$game"
xdotool key F11
check "...where F11 switches to full screen" poll 10 "fullscreen $game"
choose "$tray_menu_entries"
poll 20 'ended_with 0'
wait "$PROGRAM" 2>/dev/null
unregister_runtimes
finish
