#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# A page's own tray icon, made by the maker's page in the real web view: it registers at the
# watcher beside the program's item under a bus name of its own, with the page's tooltip, title,
# pixmap and menu (no title when it has none, never the program's name); the panel's clicks reach the page's handler and a pick in the menu the menu's;
# hiding takes it out of the notification area and showing brings it back; tray:remove and
# leaving the page remove it, and the program's own item answers as before throughout.
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=tray_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/tray_helpers.sh"
# shellcheck source=../commands/commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../commands/commands_helpers.sh"
IT_NO_SERVICE=1
it_setup
T=$IT_TMP

# registered N : the service of the Nth registration at the watcher (from 1)
registered() {
    [[ $(wc -l <"$T/registrations.log") -ge $1 ]] &&
        sed -n "${1}p" "$T/registrations.log" | it_json - 'd["service"]'
}
# on_bus SERVICE : whether the item answers under SERVICE
on_bus() { "$SNIWATCH" props "$1" >/dev/null 2>&1; }
# the events the page's handler has received
page_events() { host_value 'return window.trayEvents || []'; }

tray_start_watcher
cmd_start_sites
cmd_start_host "$MAKER/dialogs.html"
it_expect "the program's own item registers first" tray_wait_registration 20
PROGRAM_ITEM=$TRAY_SERVICE

IT_CASE=made
made=$(host_value '
    const h = velmoriaHost;
    const rgba = btoa(String.fromCharCode(255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 1, 2, 3, 4));
    const image = await h.invoke("image:from_pixels", {width: 2, height: 2, rgba: rgba, frame: h.frame});
    window.trayEvents = [];
    window.menuClicks = [];
    const entry = (kind, id, text) => h.invoke("menu:create", {kind: kind, id: id, text: text, frame: h.frame});
    const menu = await h.menu.create({kind: "menu", entries: [await entry("check", "mute", "静音"),
                                                              await entry("entry", "open", "Open_chat")]},
                                     (click) => window.menuClicks.push(click));
    return await h.tray.create({id: "chat", icon: image, tooltip: "两条新消息", title: "Chat", menu: menu,
                                menu_on_left_click: false},
                               (event) => window.trayEvents.push(event));') ||
    it_die "the page could not make its tray icon"
printf '%s\n' "$made" >"$T/made.json"
it_bind made "$T/made.json"
it_check "tray:create answers the icon's handle and id" \
    'isinstance(made["rid"], int) and made["id"] == "chat"' 'made'
it_expect "a second item registers" it_poll 20 'registered 2 >/dev/null'
PAGE_ITEM=$(registered 2)
printf '{"page": "%s", "program": "%s", "pid": %d}\n' "$PAGE_ITEM" "$PROGRAM_ITEM" "$IT_PROG_PID" >"$T/items.json"
it_bind items "$T/items.json"
it_check "under a bus name of its own, org.kde.StatusNotifierItem-<pid>-<n>" \
    'items["page"] != items["program"] and __import__("re").fullmatch(r"org\.kde\.StatusNotifierItem-%d-[1-9][0-9]*" % items["pid"], items["page"])' \
    'items'
"$SNIWATCH" props "$PAGE_ITEM" >"$T/page_props.json"
"$SNIWATCH" props "$PROGRAM_ITEM" >"$T/program_props.json"
it_bind page "$T/page_props.json"
it_bind program "$T/program_props.json"
it_check "the page's tooltip and title" \
    'page["ToolTip"][2] == "两条新消息" and page["Title"] == "Chat"' \
    '(page.get("ToolTip"), page.get("Title"))'
# ARGB in network order, from the page's RGBA
it_check "the page's pixels as the item's pixmap" \
    'page["IconPixmap"] == [[2, 2, "ffff0000" "8000ff00" "ff0000ff" "04010203"]]' \
    'page.get("IconPixmap")'
it_check "a page icon whose menu opens on a right click only: a left click is the page's" \
    'page["ItemIsMenu"] is False' 'page.get("ItemIsMenu")'
it_check "the program's item still answers as its own, with a menu of its own" \
    'program["ToolTip"][2] == "Velmoria" and program["Menu"] not in (page["Menu"], "/")' \
    '(program.get("ToolTip"), program.get("Menu"), page.get("Menu"))'
PAGE_MENU=$(it_json "$T/page_props.json" 'd["Menu"]')
page_menu() { "$SNIWATCH" layout "$PAGE_ITEM" "$PAGE_MENU"; }
page_menu >"$T/page_menu.json"
it_bind menu "$T/page_menu.json"
it_check "the page's menu is served beside it: its two entries, the first a check entry" \
    '[(c["props"].get("label"), c["props"].get("toggle-type")) for c in menu["root"]["children"]] == [("静音", "checkmark"), ("Open__chat", None)]' \
    'menu'

IT_CASE=menu
MUTE_ID=$(it_json "$T/page_menu.json" 'd["root"]["children"][0]["id"]')
it_expect "picking 静音 in the panel's menu is accepted" "$SNIWATCH" event "$PAGE_ITEM" "$PAGE_MENU" "$MUTE_ID"
clicks() { host_value 'return window.menuClicks.map((c) => c.id + ":" + c.checked).join(" ")'; }
it_expect "the menu's page hears of it, with the new mark" it_poll 20 '[[ $(clicks) == "\"mute:true\"" ]]'
it_expect "the served entry shows the mark" \
    it_poll 10 '[[ $(page_menu | it_json - "d[\"root\"][\"children\"][0][\"props\"].get(\"toggle-state\")") == 1 ]]'

IT_CASE=events
it_expect "Activate on the page's icon is accepted" "$SNIWATCH" call "$PAGE_ITEM" Activate 31 42
it_expect "ContextMenu on the page's icon is accepted" "$SNIWATCH" call "$PAGE_ITEM" ContextMenu 5 6
it_poll 20 '[[ $(page_events | it_json - "len(d)") -ge 2 ]]'
page_events >"$T/events.json"
it_bind events "$T/events.json"
it_check "the page's handler got a left click, then a right click, where they were" \
    '[(e["type"], e["button"], e["button_state"], e["position"], e["id"], e["rid"]) for e in events[:2]] == [("click", "left", "up", {"x": 31, "y": 42}, "chat", made["rid"]), ("click", "right", "up", {"x": 5, "y": 6}, "chat", made["rid"])]' \
    'events'

IT_CASE=change
changed=$(host_value "
    const h = velmoriaHost;
    const rid = await h.invoke('tray:find', {id: 'chat'});
    await h.invoke('tray:set_tooltip', {rid: rid, tooltip: 'quiet'});
    return rid;")
it_expect "tray:find gives the same handle" test "$changed" = "$(it_json "$T/made.json" 'd["rid"]')"
it_expect "a new tooltip is read by the panel" \
    it_poll 10 '[[ $("$SNIWATCH" props "$PAGE_ITEM" | it_json - "d[\"ToolTip\"][2]") == quiet ]]'
host_value "return await velmoriaHost.invoke('tray:set_visible', {rid: $changed, visible: false})" >/dev/null
it_expect "a hidden icon leaves the bus" it_poll 10 '! on_bus "$PAGE_ITEM"'
host_value "return await velmoriaHost.invoke('tray:set_visible', {rid: $changed, visible: true})" >/dev/null
it_expect "shown again, it registers once more under the same name" \
    it_poll 20 '[[ $(registered 3) == "$PAGE_ITEM" ]]'
it_expect "with its tooltip kept" \
    eval '[[ $("$SNIWATCH" props "$PAGE_ITEM" | it_json - "d[\"ToolTip\"][2]") == quiet ]]'
host_value "return await velmoriaHost.invoke('tray:set_title', {rid: $changed, title: null})" >/dev/null
it_expect "tray:set_title(null) leaves the icon without a title, not the program's name" \
    it_poll 10 '[[ $("$SNIWATCH" props "$PAGE_ITEM" | it_json - "d[\"Title\"] == \"\"") == True ]]'

IT_CASE=removed
removed=$(host_value "return await velmoriaHost.invoke('tray:remove', {id: 'chat'})")
it_expect "tray:remove answers true" test "$removed" = true
it_expect "the removed icon leaves the bus" it_poll 10 '! on_bus "$PAGE_ITEM"'
it_expect "its handle is gone" eval '[[ $(host_value "return await velmoriaHost.invoke(\"tray:find\", {id: \"chat\"})") == null ]]'

IT_CASE=navigation
host_value 'return (await velmoriaHost.tray.create({id: "left-behind", tooltip: "x"})).id' >/dev/null ||
    it_die "the page could not make its second icon"
it_expect "the second icon registers" it_poll 20 'registered 4 >/dev/null'
SECOND_ITEM=$(registered 4)
it_expect "it answers on the bus" on_bus "$SECOND_ITEM"
it_expect "made without a title, it shows none, not the program's name" \
    eval '[[ $("$SNIWATCH" props "$SECOND_ITEM" | it_json - "d[\"Title\"] == \"\"") == True ]]'
it_expect "the page navigates to another of the maker's pages" host_open "$MAKER/target.html"
it_expect "the icon of the page that went leaves the bus" it_poll 10 '! on_bus "$SECOND_ITEM"'
it_expect "the program's own item is still there" on_bus "$PROGRAM_ITEM"
IT_CASE=

it_finish
