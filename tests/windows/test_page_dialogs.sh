#!/usr/bin/env bash
# The dialog, shortcut and notification services of the Windows program, with the program as
# built under Wine and the stand-in engine (fake_engine.cpp) playing the application's own page:
# the calls it posts and what must come back are in page_dialogs.py; this script answers the
# boxes and file dialogs with the keyboard, presses the page's shortcuts and reloads the page in
# between. A box is found by its title and read with probe.exe, which also plays another program
# holding a key and tells whether a key is free.
#
#   test_page_dialogs.sh VELMORIA_EXE FAKE_RUNTIME_DLL PROBE_EXE
#
# Wine's own notification-area window stands in for the taskbar (tray.sh): its icons are 20 x 20
# cells from its top left, the program's own first.
set -uo pipefail
here=$(dirname "$0")
source "$here/wine.sh"
source "$here/program.sh"
source "$here/tray.sh"
exe=$1 fake_runtime=$2 probe=$3
python=/usr/bin/python3
vk_f6=0x75 vk_f8=0x77 vk_f9=0x78

desktop_start
program_install "$exe" "$fake_runtime"
# The folder the file dialogs start in, named as Windows names it.
mkdir -p "$WORK/saves"
touch "$WORK/saves/one.sav" "$WORK/saves/two.sav"
saves="Z:${WORK//\//\\}\\saves"
"$python" "$here/page_dialogs.py" messages "$WORK/messages" "$saves"

# Another program holds F8 for the whole run.
"$WINE" "$probe" hold $vk_f8 >"$WORK/holder" 2>/dev/null &
holder=$!
poll 30 "grep -q held $WORK/holder" || { log "probe.exe could not hold F8"; exit 1; }

free_key() { "$WINE" "$probe" free "$1"; }
held_key() { ! free_key "$1"; }
box_texts() { "$WINE" "$probe" texts "$1" 2>/dev/null | tr -d '\r'; }

# shows TITLE TEXT...: the box titled TITLE is on screen and holds every TEXT.
shows() {
    local title=$1 texts
    shift
    texts=$(box_texts "$title") || return 1
    for text; do
        grep -qxF "$text" <<<"$texts" || { log "no \"$text\" in the box: $texts"; return 1; }
    done
}

# answer TITLE KEY...: brings the box to the front and types the keys.
answer() {
    local box
    box=$(window "$1")
    [[ -n $box ]] || return 1
    xdotool windowactivate --sync "$box"
    xdotool key "${@:2}"
}

# press KEY...: types the keys into the program's window.
press() {
    xdotool windowactivate --sync "$main"
    xdotool key "$@"
}

# second_icon: the notification area's second cell holds an icon (is not all one colour).
# The game window is maximized over the tray's window: it is raised first, as xwd reads the screen.
second_icon() {
    local tray
    tray=$(tray_window)
    xdotool windowraise "$tray"
    xwd -silent -id "$tray" | convert xwd:- -crop 20x20+20+0 +repage \
        -format '%[fx:standard_deviation > 0]' info: | grep -qx 1
}

# reload: 刷新, the tray menu's fourth entry, reloads the page.
reload() {
    choose 4 && poll 10 "engine_has -xF 'script window.location.reload();'"
}

start_program FAKE_WEBVIEW2_MESSAGES="$WORK/messages" FAKE_WEBVIEW2_NEXT_PAGE="$game_page"
# The game page names its server in the window's title.
poll 60 '[[ -n $(window "$game_title") ]]'
main=$(window "$game_title")
# The player is in the program: a page's box comes up only then.
xdotool windowactivate --sync "$main"

log "message boxes"
check "dialog:message shows a box with the page's title, text and button label" \
    poll 60 'shows Saved "Three files were saved." Fine'
answer Saved Return
check "...and Return answers the call (with null)" poll 10 "call_answered 5"
check "...and closes the box" poll 10 '[[ -z $(window Saved) ]]'

check "dialog:confirm shows the page's labels" \
    poll 20 'shows "Delete save" "Delete the old save?" Delete Keep'
answer "Delete save" Return
check "...and Return declines it, the safe answer" poll 10 "call_answered 6"

check "dialog:confirm without labels shows OK and Cancel" \
    poll 20 'shows Leave "Leave the game?" OK Cancel'
answer Leave Tab Return
check "...and Tab, Return accepts it" poll 10 "call_answered 7"

check "a box of the page is open" poll 20 'shows First "The first box." OK'
check "...and the page's second box is refused meanwhile" poll 10 "call_answered 9"
check "...without showing" eval '[[ -z $(window Second) ]]'
answer First Return
check "...then the first is answered" poll 10 "call_answered 8"

log "file dialogs"
check "dialog:open shows a file dialog with the page's title" \
    poll 20 '[[ -n $(window "Open a save") ]]'
answer "Open a save" o n e period s a v Return
check "...and answers with the file chosen" poll 10 "call_answered 10"
check "dialog:open with multiple takes several files" poll 20 '[[ -n $(window "Open saves") ]]'
answer "Open saves" quotedbl o n e period s a v quotedbl space \
    quotedbl t w o period s a v quotedbl Return
check "...and answers with them all" poll 10 "call_answered 11"
check "dialog:save fills in the default path's name" poll 20 '[[ -n $(window "Save as") ]]'
answer "Save as" Return
check "...and answers with its path" poll 10 "call_answered 12"
check "dialog:open for a folder" poll 20 '[[ -n $(window "Pick a folder") ]]'
answer "Pick a folder" Escape
check "...is cancelled with Escape" poll 10 "call_answered 13"

log "shortcuts"
check "the page registers F9 (and is told which keys are taken)" poll 30 "call_answered 20"
check "...which no other program can have then" held_key $vk_f9
# Held for a second: should the key repeat (Wine ignores MOD_NOREPEAT), it is still one press.
xdotool windowactivate --sync "$main"
xdotool keydown F9
check "pressing F9 in the program's window delivers Pressed to the page" \
    poll 10 '(($(deliveries) == 1))'
sleep 1
xdotool keyup F9
check "...and letting it go Released" poll 10 '(($(deliveries) == 2))'

check "the page unregisters F9" poll 30 "call_answered 22"
check "...which lets Windows have the key again" free_key $vk_f9
press F9
sleep 2
check "...and F9 delivers nothing more" test "$(deliveries)" = 2

check "the page registers F6" poll 10 "call_answered 23"
check "...which no other program can have then" held_key $vk_f6
check "(the notification area holds the program's icon alone)" eval '! second_icon'
check "(the page is reloaded from the tray menu)" reload
check "the page's keys go with its document" poll 10 "free_key $vk_f6"
press F6
sleep 2
check "...and F6 delivers nothing" test "$(deliveries)" = 2

log "notifications"
check "a notification is shown" poll 30 'call_answered 27'
check "...and a second one" poll 30 "call_answered 28"
sleep 1
check "...on the program's own icon, with no second icon in the notification area" eval '! second_icon'
check "...and the service's other commands answer" poll 30 "call_answered 38"

log "a box while the player is in another program"
xlogo -geometry 200x150+1000+800 &
other=$!
poll 10 '[[ -n $(xdotool search --onlyvisible --class xlogo 2>/dev/null) ]]' ||
    log "the other program's window did not appear"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --class xlogo | head -1)"
poll 20 "engine_has -F 'While away'" || log "the page did not ask for the box"
# Wine's FlashWindowEx is a stub that leaves no mark the window manager shows, so the window's
# asking for attention cannot be read here; the box's wait can.
sleep 3
check "the page asks for a box: none comes up over the other program" \
    eval '[[ -z $(window "While away") ]]'
xdotool windowactivate --sync "$main"
check "once the window has the focus, the box comes up" poll 20 'shows "While away" "Come back."'
answer "While away" Return
check "...and answers" poll 10 "call_answered 40"
stop_pid "$other"

log "a document that has gone"
reloads() { engine_count '^script window.location.reload();$'; }
check "a page's box is open" poll 60 'shows "Left behind" "Nobody reads this."'
before=$(reloads)
reload
check "(the page is reloaded from the tray menu while the box is open)" poll 10 '(($(reloads) > before))'
check "...the box goes with its page" poll 10 '[[ -z $(window "Left behind") ]]'
sleep 2
check "...and its answer is not posted to the page that came next" eval '! call_answered 39'

tr -d "\r" <"$WORK/stderr" >"$WORK/engine.log"
"$python" "$here/page_dialogs.py" check "$WORK/engine.log" "$saves"
check "every call is answered as above, and F9 delivered exactly as above" test $? -eq 0
check "the program runs on" bash -c "! [[ -f $WORK/status ]]"
stop_pid "$holder"
unregister_runtimes
finish
