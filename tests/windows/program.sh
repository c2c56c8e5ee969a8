# The program over the stand-in web engine, under Wine; sourced by the test scripts after
# wine.sh.
# shellcheck shell=bash
#
#   program_install EXE FAKE_RUNTIME   the program in a folder of its own, the stand-in engine
#                                      registered as the installed runtime, and Wine's browser
#                                      and mailer set to stand-ins recording what the shell
#                                      opens ($WORK/opened) and mails ($WORK/mailed)
#   start_program [SETTING=VALUE...]   starts it in the background (PROGRAM: its pid)
#   engine_log                         what the program asked of the engine, "engine: " dropped
#   choose ENTRY                       clicks the ENTRY-th entry of the program's tray menu

program_install() {
    unregister_runtimes
    register_runtime "$USER_SCOPE" "$STABLE" "120.0.2210.91" stand-in "$2"
    mkdir -p "$WORK/app"
    cp "$1" "$WORK/app/velmoria.exe"
    # The shell hands web and mail addresses to winebrowser, which passes them on to a host
    # program: record them instead of opening a browser or a mail program. Wine's own choice
    # depends on the host (with xdg-utils, /usr/bin/open comes first for mail), so the prefix
    # names the stand-ins as its only browser and mailer.
    mkdir -p "$WORK/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened"\n' "$WORK" >"$WORK/bin/xdg-open"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/mailed"\n' "$WORK" >"$WORK/bin/xdg-email"
    chmod +x "$WORK/bin/xdg-open" "$WORK/bin/xdg-email"
    reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$WORK/bin/xdg-open" /f
    reg add 'HKCU\Software\Wine\WineBrowser' /v Mailers /t REG_SZ /d "$WORK/bin/xdg-email" /f
}

# A game page ready for play (server 8), and the title the program gives the window there.
game_page="https://game.velmoria.example/qelt/client/game.php?is_client=1&domain=s8"
game_title="双线8服 - Velmoria - Korvessa游戏   |   小提示：1.F11键进入全屏/Esc键取消全屏.  2.按Ctrl+R键刷新游戏."

# start_program [SETTING=VALUE...]: starts the program over the stand-in engine.
start_program() {
    rm -f "$WORK/status"
    (env FAKE_WEBVIEW2_ANSWER=environment "$@" "$WINE" "$WORK/app/velmoria.exe" \
        >/dev/null 2>"$WORK/stderr"; echo $? >"$WORK/status") &
    PROGRAM=$!
}

ended_with() { [[ -f $WORK/status && $(cat "$WORK/status") == "$1" ]]; }
engine_log() { tr -d '\r' <"$WORK/stderr" | sed -n 's/^engine: //p'; }
engine_count() { engine_log | grep -c -- "$1"; }
# engine_has GREP-OPTIONS... PATTERN: whether a line of the engine's log matches. The log is read
# whole first: with pipefail, a grep -q that stops at its match would fail the writer behind it.
engine_has() {
    local log
    log=$(engine_log)
    grep -q "$@" <<<"$log"
}
# call_answered SEQUENCE: the program has posted its answer to the page's call SEQUENCE.
call_answered() { engine_has -E "^post .*\"sequence\":$1[,}]"; }
# deliveries: how many posts have carried events to the page's handlers so far.
deliveries() { engine_count '^post .*"items"'; }
last_bounds() { engine_log | sed -n 's/^bounds //p' | tail -1; }

# window TITLE: the visible top-level window with exactly this title.
window() { xdotool search --onlyvisible --name "^$(sed 's/[][\.|*^$+?(){}]/\\&/g' <<<"$1")\$" 2>/dev/null | head -1; }

mapped() { xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; }

# client_geometry W: "X Y WIDTH HEIGHT" of the window's client area.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

client_size() { client_geometry "$1" | cut -d' ' -f3-; }

# Whether the window's outer frame (the window manager's frame included) is centred on the
# screen, within a pixel: Wine's idea of the frame and openbox's differ slightly.
centred() {
    local x y w h left right top bottom dx dy
    read -r x y w h < <(client_geometry "$1")
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
    dx=$((x - left + (w + left + right) / 2 - SCREEN_WIDTH / 2))
    dy=$((y - top + (h + top + bottom) / 2 - SCREEN_HEIGHT / 2))
    ((dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1))
}

# answer_box TITLE: waits for a visible window titled TITLE (a message box) and answers it with
# Return; fails when none shows within 30 s.
answer_box() {
    poll 30 "[[ -n \$(window '$1') ]]" || return 1
    xdotool windowactivate --sync "$(window "$1")" 2>/dev/null
    xdotool key Return
}
