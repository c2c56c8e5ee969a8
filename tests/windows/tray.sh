# The program's tray icon and its menu, in Wine's notification-area window; sourced by the test
# scripts after wine.sh and program.sh.
# shellcheck shell=bash
#
# Wine's own notification-area window stands in for the taskbar: its first icon is the 20 x 20
# cell at its top left, and the popup menus it opens have a 3-pixel border. Under Wine the menu
# does not take keys (its owner window is hidden), so entries are chosen with the mouse.
#
#   tray_window          the notification area's window
#   tray_click BUTTON    clicks the icon, with the tray window raised above the game window
#   open_menu            "X Y WIDTH HEIGHT" of the program's open popup menu
#   choose ENTRY         opens the tray menu and clicks its ENTRY-th entry (from 1)

tray_menu_entries=5

tray_window() { xdotool search --name '^Wine System Tray$' 2>/dev/null | head -1; }

tray_click() {
    local tray x y w h
    tray=$(tray_window)
    xdotool windowactivate --sync "$tray"
    read -r x y w h < <(client_geometry "$tray")
    xdotool mousemove $((x + 10)) $((y + 10)) click "$1"
}

open_menu() {
    xwininfo -root -children | awk '/"velmoria.exe"/ && $0 !~ / 1x1\+/ {
        split($(NF-1), g, /[x+]/); print g[3], g[4], g[1], g[2]; exit }'
}

# Fails when the menu does not open or does not hold $tray_menu_entries entries of one height.
choose() {
    local x y w h
    tray_click 3
    poll 10 '[[ -n $(open_menu) ]]' || return 1
    read -r x y w h < <(open_menu)
    (((h - 6) % tray_menu_entries == 0)) || return 1
    local entry=$(((h - 6) / tray_menu_entries))
    xdotool mousemove $((x + w / 2)) $((y + 3 + entry * ($1 - 1) + entry / 2))
    sleep 0.3
    xdotool click 1
    poll 10 '[[ -z $(open_menu) ]]'
}
