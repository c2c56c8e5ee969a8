#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# Page menus in a window of the program as assembled (the page host), from the maker's page:
#  - a menu built by the page and installed as the window's menu bar sits above the web view;
#    an entry of it clicked with the pointer and chosen with the keys reaches the page, a check
#    entry flipped first; its accelerator does the same while the window has focus
#  - a popup menu comes up at the pointer, right after the player's click in the page, and the
#    entry chosen in it reaches the page; while another program has the focus, or when no click
#    came before, the page's popup is refused and no menu takes the desktop's input
#  - the menu bar goes when its menu is released, and when the page that made it navigates away
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/commands_helpers.sh"
IT_NO_SERVICE=1
it_setup
T=$IT_TMP

cmd_start_sites
cmd_start_host "$MAKER/dialogs.html"
it_activate "$CMD_WIN" || it_die "the page host's window did not take the focus"

page_height() { host_value 'return window.innerHeight'; }
clicks() { host_value 'return window.clicks'; }
# moves the pointer to X, Y of the window's client area
pointer_to() {
    local x y
    read -r x y < <("$XWATCH" props "$CMD_WIN" | it_json - "d['root_x'] + $1, d['root_y'] + $2" | tr -d '(),')
    xdotool mousemove "$x" "$y"
}

IT_CASE="menu bar"
BEFORE=$(page_height)
host_value 'window.clicks = [];
    const menu = velmoriaHost.menu;
    const mute = await menu.create({kind: "check", id: "mute", text: "Mute", accelerator: "ctrl+shift+m"});
    const reload = await menu.create({kind: "entry", id: "reload", text: "Reload"});
    const game = await menu.create({kind: "submenu", id: "game", text: "Game", entries: [mute, reload]});
    window.bar = await menu.create({kind: "menu", entries: [game]}, (click) => clicks.push(click));
    await velmoriaHost.invoke("menu:install_window_menu", {rid: bar});
    return true;' >/dev/null
it_expect "the menu bar takes room above the web view" \
    it_poll 10 '(( $(page_height) < BEFORE ))'
# "Game" is the menu bar's first item, at the top left of the window; Down then Enter choose
# its first entry, "Mute".
it_activate "$CMD_WIN"
pointer_to 20 10
xdotool click 1
sleep 0.5
xdotool key Down Return
it_expect "the entry clicked in the menu bar reaches the page, its mark flipped first" \
    it_poll 10 '[[ $(clicks) == "[{\"checked\": true, \"id\": \"mute\", \"rid\": 1}]" ]]'
cmd_same "the page reads the new mark" \
    "$(host_invoke '"menu:is_checked"' '{rid: 1}')" '{"ok": true}'
it_activate "$CMD_WIN"
xdotool key ctrl+shift+m
it_expect "the accelerator chooses the entry while the window has focus" \
    it_poll 10 '[[ $(host_value "return clicks.length") == 2 ]]'
cmd_same "and flips the mark back" "$(host_value 'return clicks[1]')" \
    '{"checked": false, "id": "mute", "rid": 1}'

IT_CASE=popup
host_value 'window.clicks = [];
    const entries = [];
    for (const id of ["first", "second", "third"]) {
        entries.push(await velmoriaHost.menu.create({kind: "entry", id, text: "Entry " + id}));
    }
    window.popup = await velmoriaHost.menu.create({kind: "menu", entries}, (click) => clicks.push(click.id));
    window.popped = [];
    addEventListener("mousedown", async () => {
        try { popped.push(await velmoriaHost.invoke("menu:popup", {rid: popup})); }
        catch (e) { popped.push(String(e)); }
    });
    return true;' >/dev/null
"$XWATCH" dummy --geometry 200x150+1000+800 >"$T/other.json" &
IT_PIDS+=("$!")
it_poll 10 '[[ -s $T/other.json ]]' || it_die "the other program's window did not appear"
OTHER_WIN=$(it_json "$T/other.json" 'd["id"]')
# the desktop's menus open now (GTK keeps a mapped window of its own off screen)
popups() { "$XWATCH" popups | it_json - 'len([w for w in d if w["x"] >= 0 and w["y"] >= 0])'; }
# [who has the focus | what the page's popup call answers]
while IFS='|' read -r focus want; do
    [[ -z $focus ]] && continue
    [[ $focus == other ]] && it_activate "$OTHER_WIN"
    [[ $focus == page ]] && it_activate "$CMD_WIN"
    pointer_to 200 200
    cmd_same "focus on $focus, no click: the page's popup" "$(host_invoke '"menu:popup"' '{rid: popup}')" "$want"
    it_ping "$CMD_WIN"
    cmd_same "focus on $focus: no menu holds the desktop" "$(popups)" 0
done <<'EOF'
other|{"error": "a menu pops up only while the window has the focus"}
page|{"error": "a menu pops up only right after a click or the menu key in the page"}
EOF
it_activate "$CMD_WIN"
pointer_to 200 200
xdotool click 1
it_expect "a click in the page pops its menu up" it_poll 10 '[[ $(host_value "return popped") == "[null]" ]]'
xdotool key Down Down Return
it_expect "the entry chosen in the popup reaches the page" \
    it_poll 10 '[[ $(clicks) == "[\"second\"]" ]]'

IT_CASE=lifetime
cmd_same "releasing the menu takes the menu bar away" \
    "$(host_invoke '"resource:release"' '{rid: bar}')" '{"ok": null}'
it_expect "the web view has its room back" it_poll 10 '(( $(page_height) == BEFORE ))'
host_value 'const again = await velmoriaHost.menu.create({kind: "menu", entries: [await velmoriaHost.menu.create({kind: "entry", text: "Again"})]});
    await velmoriaHost.invoke("menu:install_window_menu", {rid: again});
    return true;' >/dev/null
it_expect "a menu bar installed again takes its room" it_poll 10 '(( $(page_height) < BEFORE ))'
host_open "$MAKER/dialogs.html?next=1"
it_expect "it goes when the page navigates away" it_poll 10 '(( $(page_height) == BEFORE ))'
it_expect "the program is still running" it_alive "$IT_PROG_PID"

it_finish
