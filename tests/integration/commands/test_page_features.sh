#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# The services' page features, in a window of the program as assembled (the page host):
#  - a page's box or file dialog goes when the page goes; a page has one open at a time; while
#    another program has the focus a box waits, the window asking for attention, and comes up
#    once the window has the focus
#  - placement:move_to answers once the window manager has moved the window
#  - alert and confirm: a page that may use dialogs (the maker's, the program's own) gets a
#    native message box and a real boolean from confirm (Enter picks its Cancel); a page that may not (the game's origin)
#    keeps the web view's own, which answers a real boolean too, and no box of ours appears
#  - links with target "_blank": from a page that may use the shell, web, mail and telephone
#    addresses go to the default handler; from any other page only web addresses do, as a
#    browser's new tab would; the rest are dropped; the shell's open command refuses anything
#    but web, mail and telephone addresses
#  - notifications: the maker's page's Notification becomes a system notification; a game page
#    keeps the web view's own and reaches no notification server
#  - the dialog, window-positioning, event and shortcut commands, and the reads of the
#    application, window, path and resource services
#  - a call whose page has gone is answered into the void without harm
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/commands_helpers.sh"
IT_NO_SERVICE=1
it_setup
T=$IT_TMP

# The desktop: a default handler for web, mail and telephone addresses that writes down each
# address it is handed, and a notification server that writes down each call.
mkdir -p "$XDG_DATA_HOME/applications"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$T/opened.log" >"$T/opener.sh"
chmod +x "$T/opener.sh"
cat >"$XDG_DATA_HOME/applications/it-opener.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Test opener
Exec=$T/opener.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;
NoDisplay=true
EOF
{
    echo '[Default Applications]'
    for s in http https mailto tel; do echo "x-scheme-handler/$s=it-opener.desktop"; done
} >"$XDG_CONFIG_HOME/mimeapps.list"
[[ -x ${NOTIFY_SERVER:-} ]] || it_die "NOTIFY_SERVER is not set to the notify_server helper"
"$NOTIFY_SERVER" "$T/notifications.log" "$T/notifications.ready" >"$T/notifications.out" 2>&1 &
IT_PIDS+=("$!")
it_poll 10 '[[ -e $T/notifications.ready ]]' || it_die "the notification server did not start"

cmd_start_sites game
cmd_start_host "$MAKER/dialogs.html"
it_activate "$CMD_WIN" || it_die "the page host's window did not take the focus"

program_windows() { "$XWATCH" find --pid "$IT_PROG_PID" | it_json - '" ".join(sorted(d))'; }
MAIN_ONLY=$(program_windows)
pending_answer() { host_reply "$PENDING" | it_json - 'json.dumps(d.get("ok", d.get("error")), ensure_ascii=False)'; }
# answers our box (or dialog) with KEYS: waits for it, gives it the focus, presses the keys
answer_box() {
    local box keys
    read -ra keys <<<"$1"
    it_poll 20 'box=$(new_window)' || return 1
    BOX_TITLE=$("$XWATCH" props "$box" | it_json - 'd["net_wm_name"]')
    it_activate "$box" || return 1
    xdotool key "${keys[@]}"
    it_poll 20 '! new_window >/dev/null'
}
# the web view's own box lives inside the page: press KEY until the page has its answer
answer_in_page() {
    it_activate "$CMD_WIN" || return 1
    it_poll 30 'xdotool key '"$1"'; sleep 0.3; host_reply $PENDING >/dev/null'
}

IT_CASE="alert and confirm"
host_open "$GAME/dialogs.html"
# [script, key, answer]
while IFS='|' read -r script key want; do
    [[ -z $script ]] && continue
    start_body "$script"
    it_expect "game page: $script, $key: answered by the web view's own box" answer_in_page "$key"
    cmd_same "game page: $script, $key: the page's answer" "$(pending_answer)" "$want"
    it_expect "game page: $script: no box of the program's own" test "$(program_windows)" = "$MAIN_ONLY"
done <<'EOF'
const r = confirm("Go on?"); return [typeof r, r];|Return|["boolean", true]
const r = confirm("Go on?"); return [typeof r, r];|Escape|["boolean", false]
alert("Hello"); return "after the alert";|Return|"after the alert"
EOF
for page in "$MAKER/dialogs.html" "$APP/index.html"; do
    host_open "$page"
    while IFS='|' read -r script key want; do
        [[ -z $script ]] && continue
        start_body "$script"
        it_expect "${page%/*}: $script, $key: a native box answers" answer_box "$key"
        it_expect "${page%/*}: the box is the program's own" test "$BOX_TITLE" = Velmoria
        it_expect "${page%/*}: the page waited for it" it_poll 10 'host_reply $PENDING >/dev/null'
        cmd_same "${page%/*}: $script, $key: the page's answer" "$(pending_answer)" "$want"
    done <<'EOF'
const r = confirm("Go on?"); return [typeof r, r];|Left Return|["boolean", true]
const r = confirm("Go on?"); return [typeof r, r];|Return|["boolean", false]
const r = confirm("Go on?"); return [typeof r, r];|Escape|["boolean", false]
alert("Hello"); return "after the alert";|Return|"after the alert"
EOF
done

IT_CASE="dialog commands"
host_open "$MAKER/dialogs.html"
mkdir -p "$T/files" && echo data >"$T/files/saved-game.txt"
while IFS='|' read -r cmd args key want; do
    [[ -z $cmd ]] && continue
    start_body "try { return await velmoriaHost.invoke($cmd, $args); } catch (e) { return 'error: ' + e; }"
    it_expect "$cmd $args, $key: a dialog answers" answer_box "$key"
    it_expect "$cmd: answered" it_poll 10 'host_reply $PENDING >/dev/null'
    cmd_same "$cmd $args, $key" "$(pending_answer)" "$want"
done <<EOF
"dialog:ask"|{message: "Sure?"}|Left Return|true
"dialog:ask"|{message: "Sure?"}|Return|false
"dialog:ask"|{message: "Sure?", yes_label: "Aye", no_label: "Nay"}|Escape|false
"dialog:confirm"|{message: "Sure?", kind: "warning"}|Left Return|true
"dialog:confirm"|{message: "Sure?", kind: "warning"}|Return|false
"dialog:message"|{message: "Done", kind: "error", title: "Oops"}|Return|null
"dialog:open"|{default_path: "$T/files/saved-game.txt"}|Return|"$T/files/saved-game.txt"
"dialog:open"|{default_path: "$T/files/saved-game.txt"}|Escape|null
"dialog:save"|{default_path: "$T/files/new-save.txt"}|Return|"$T/files/new-save.txt"
EOF
cmd_same "a kind that does not exist is refused before any box" \
    "$(host_invoke '"dialog:message"' '{message: "x", kind: "loud"}')" \
    '{"error": "invalid args `kind` for command `dialog:message`: expected \"info\", \"warning\" or \"error\""}'
cmd_same "and the program goes on answering" "$(host_invoke '"greet"' '{name: "still here"}')" \
    '{"ok": "still here"}'

IT_CASE="boxes and their page"
# [the call left open | the page it is left on]
while IFS='|' read -r cmd args; do
    [[ -z $cmd ]] && continue
    host_open "$MAKER/dialogs.html"
    start_body "velmoriaHost.invoke($cmd, $args); return true;"
    it_expect "$cmd: its box comes up" it_poll 20 'new_window >/dev/null'
    cmd_same "$cmd: a second box of the page is refused while it is open" \
        "$(host_invoke '"dialog:message"' '{message: "second"}')" \
        '{"error": "this page has a box open already; wait for its answer"}'
    host_open "$MAKER/calls.html"
    it_expect "$cmd: the box goes with its page" it_poll 10 '! new_window >/dev/null'
done <<EOF
"dialog:message"|{message: "left behind"}
"dialog:confirm"|{message: "left behind"}
"dialog:open"|{default_path: "$T/files/saved-game.txt"}
EOF
cmd_same "the next page has boxes of its own" \
    "$(start_body 'return await velmoriaHost.invoke("dialog:confirm", {message: "mine"});'; answer_box Escape && it_poll 10 'host_reply $PENDING >/dev/null' && pending_answer)" false

"$XWATCH" dummy --geometry 200x150+1000+800 >"$T/other.json" &
IT_PIDS+=("$!")
it_poll 10 '[[ -s $T/other.json ]]' || it_die "the other program's window did not appear"
OTHER_WIN=$(it_json "$T/other.json" 'd["id"]')
it_activate "$OTHER_WIN"
start_body 'return await velmoriaHost.invoke("dialog:confirm", {message: "while away"});'
it_expect "another program has the focus: the window asks for attention" \
    it_poll 20 '[[ $("$XWATCH" props "$CMD_WIN") == *_NET_WM_STATE_DEMANDS_ATTENTION* ]]'
it_ping "$CMD_WIN"
cmd_same "...and no box comes up over the other program" "$(program_windows)" "$MAIN_ONLY"
it_expect "...which keeps the focus" test "$("$XWATCH" props "$OTHER_WIN" | it_json - 'd["active"]')" = True
host_open "$MAKER/dialogs.html?waited=1"
it_expect "the page goes before the box came up: the window asks no more" \
    it_poll 20 '[[ $("$XWATCH" props "$CMD_WIN") != *_NET_WM_STATE_DEMANDS_ATTENTION* ]]'
start_body 'return await velmoriaHost.invoke("dialog:confirm", {message: "while away"});'
it_expect "the next page's box waits as well" \
    it_poll 20 '[[ $("$XWATCH" props "$CMD_WIN") == *_NET_WM_STATE_DEMANDS_ATTENTION* ]]'
it_activate "$CMD_WIN"
it_expect "once the window has the focus, the box comes up and answers" answer_box Escape
it_expect "the page has its answer" it_poll 10 'host_reply $PENDING >/dev/null'
cmd_same "a declined confirm" "$(pending_answer)" false


IT_CASE=links
opened() { cat "$T/opened.log" 2>/dev/null; }
# clicks the link block ID of links.html (see LINKS in the stand-in sites)
click_link() {
    local x y
    read -r x y < <("$XWATCH" props "$CMD_WIN" | it_json - "
{'web': (80, 55), 'mailto': (230, 55), 'tel': (380, 55), 'file': (80, 155), 'ftp': (230, 155)}['$1']
" | tr -d '(),')
    read -r x y < <("$XWATCH" props "$CMD_WIN" | it_json - "d['root_x'] + $x, d['root_y'] + $y" | tr -d '(),')
    xdotool mousemove "$x" "$y" click 1
}
links_case() { # PAGE-ORIGIN WANTED-LINES...
    local origin=$1
    shift
    rm -f "$T/opened.log"
    host_open "$origin/links.html"
    it_activate "$CMD_WIN"
    for id in file ftp mailto tel web; do click_link "$id"; done
    # the web link is clicked last; once it is there, the program has seen every click before it
    it_poll 20 '[[ $(opened) == *target.html* ]]'
    host_value 'return 1' >/dev/null && it_ping "$CMD_WIN"
    cmd_same "from $origin: what reached the default handler" "$(opened | sort)" "$(printf '%s\n' "$@" | sort)"
    it_expect "from $origin: the page stayed where it was" \
        test "$(host_value 'return location.href')" = "\"$origin/links.html\""
}
links_case "$MAKER" "$MAKER/target.html" mailto:player@example.org tel:+15550100
links_case "$GAME" "$GAME/target.html"
rm -f "$T/opened.log"
host_open "$MAKER/calls.html"
while IFS='|' read -r address want; do
    [[ -z $address ]] && continue
    cmd_same "shell:open $address" "$(host_invoke '"shell:open"' "{path: \"$address\"}")" "$want"
done <<'EOF'
https://example.org/news?id=1|{"ok": null}
file:///etc/passwd|{"error": "invalid args `path` for command `shell:open`: only http, https, mailto and tel addresses can be opened"}
/usr/bin/xterm|{"error": "invalid args `path` for command `shell:open`: only http, https, mailto and tel addresses can be opened"}
javascript:alert(1)|{"error": "invalid args `path` for command `shell:open`: only http, https, mailto and tel addresses can be opened"}
smb://server/share|{"error": "invalid args `path` for command `shell:open`: only http, https, mailto and tel addresses can be opened"}
EOF
it_expect "only the web address was handed on" it_poll 10 '[[ $(opened) == "https://example.org/news?id=1" ]]'

IT_CASE=notifications
notified() { "$IT_PY" -c 'import json, sys; print(json.dumps([json.loads(l) for l in open(sys.argv[1])], ensure_ascii=False))' "$T/notifications.log" 2>/dev/null; }
host_open "$GAME/dialogs.html"
host_value 'return Notification.permission' >"$T/game-permission.json"
host_value 'try { new Notification("From the game"); return "made"; } catch (e) { return String(e); }' >/dev/null
host_open "$MAKER/dialogs.html"
cmd_same "the maker's page may notify" "$(host_value 'return Notification.permission')" '"granted"'
host_value 'const n = new Notification("Quest ready", {body: "Come back, 勇者"});
    await new Promise(done => n.onshow = done); return n.id;' >"$T/shown-id.json"
it_expect "its notification reached the server" it_poll 10 '[[ $(notified) == *Quest* ]]'
notified >"$T/notified.json"
it_bind notified "$T/notified.json"
it_bind shown "$T/shown-id.json"
it_check "as a system notification from the program, title and body unchanged" \
    '[(n["app"], n["summary"], n["body"], n["id"]) for n in notified] == [("Velmoria", "Quest ready", "Come back, 勇者", shown)]' \
    'notified'
it_expect "the game's page kept the web view's own Notification" \
    test "$(cat "$T/game-permission.json")" != '"granted"'
host_value 'const id = await velmoriaHost.invoke("notification:show", {title: "Second"});
    const before = (await velmoriaHost.invoke("notification:active", {})).map(n => n.id);
    await velmoriaHost.invoke("notification:remove_active", {ids: [id]});
    const after = (await velmoriaHost.invoke("notification:active", {})).map(n => n.id);
    return {id, listed: before.includes(id), gone: !after.includes(id)};' >"$T/active.json"
it_bind active "$T/active.json"
it_check "a shown notification is listed as active, and removed" 'active["listed"] and active["gone"]' 'active'
it_expect "removing it closed it at the server" \
    it_poll 10 '[[ $(notified) == *CloseNotification* ]]'
heard_id=$(host_value 'window.heard = [];
    await velmoriaHost.notification.addListener((item) => heard.push(item));
    return await velmoriaHost.invoke("notification:show", {title: "Heard"});')
# the player dismisses it at the desktop (reason 2), as the notification server reports
dbus-send --session --type=signal /org/freedesktop/Notifications \
    org.freedesktop.Notifications.NotificationClosed "uint32:$heard_id" uint32:2
it_expect "a listener made with notification.addListener hears the notification closed" \
    it_poll 10 '[[ $(host_value "return heard.length === 1 && heard[0].type === \"closed\" && heard[0].id === $heard_id") == true ]]'

IT_CASE=placement
frame_at() { # the frame's [x, y, outer width, outer height]
    "$XWATCH" props "$CMD_WIN" | it_json - '[d["frame"]["x"], d["frame"]["y"], d["frame"]["outer_w"], d["frame"]["outer_h"]]'
}
# The window manager is held up while each move is asked for, so that an answer given before the
# move was carried out reads back the old place.
for position in top_left bottom_right center; do
    kill -STOP "$IT_WM_PID"
    start_body "return await velmoriaHost.invoke(\"placement:move_to\", {position: \"$position\"});"
    sleep 0.3
    it_expect "move to $position: no answer while the window manager has not moved the window" \
        eval '! host_reply $PENDING >/dev/null'
    kill -CONT "$IT_WM_PID"
    it_poll 10 'host_reply $PENDING >/dev/null'
    cmd_same "move to $position" "$(pending_answer)" null
    it_expect "once answered, the frame is at $position" "$IT_PY" -c "
import sys; x, y, w, h = eval(sys.argv[1]); W, H = 1280, 1024
want = {'top_left': (0, 0), 'bottom_right': (W - w, H - h), 'center': (W // 2 - w // 2, H // 2 - h // 2)}[sys.argv[2]]
sys.exit(0 if (x, y) == want else 1)" "$(frame_at)" "$position"
done
cmd_same "a position that does not exist" "$(host_invoke '"placement:move_to"' '{position: "middle"}')" \
    '{"error": "invalid args `position` for command `placement:move_to`: no position called \"middle\""}'

IT_CASE=events
host_value 'const got = [], later = [];
    const stop = await velmoriaHost.event.listen("score", e => got.push(e.payload));
    await velmoriaHost.event.emit("score", {n: 1});
    await velmoriaHost.event.emitTo("main", "score", {n: 2});
    await velmoriaHost.event.emitTo("elsewhere", "score", {n: 3});
    await velmoriaHost.event.emit("other", {n: 4});
    while (got.length < 2) await new Promise(r => setTimeout(r, 20));
    await stop();
    await velmoriaHost.event.emit("score", {n: 5});
    await velmoriaHost.event.listen("score", e => later.push(e.payload));
    await velmoriaHost.event.emit("score", {n: 6});
    while (later.length < 1) await new Promise(r => setTimeout(r, 20));
    return {got, later};' >"$T/events.json"
it_bind events "$T/events.json"
it_check "a listener hears its event sent to all and to its window, nothing else, and nothing once it stopped" \
    'events == {"got": [{"n": 1}, {"n": 2}], "later": [{"n": 6}]}' 'events'
cmd_same "event names are checked" "$(host_invoke '"event:emit"' '{event: "no spaces"}')" \
    '{"error": "invalid args `event` for command `event:emit`: event names hold only letters, digits, -, /, : and _"}'

IT_CASE=reads
xdotool mousemove 321 123
"$XWATCH" props "$CMD_WIN" >"$T/props.json"
it_bind props "$T/props.json"
host_value 'const out = {};
    for (const [key, args] of [["app:name"], ["app:version"], ["app:platform_version"], ["window:title"],
            ["window:inner_size"], ["window:outer_size"], ["window:inner_position"], ["window:outer_position"],
            ["window:is_resizable"], ["window:is_maximizable"], ["window:is_decorated"], ["window:is_closable"],
            ["window:is_visible"], ["window:is_focused"], ["window:is_minimized"], ["window:is_maximized"],
            ["window:is_fullscreen"], ["window:is_minimizable"], ["window:theme"], ["window:scale_factor"],
            ["window:monitors"], ["window:primary_monitor"], ["window:cursor_position"],
            ["window:monitor_at_point", {x: 10, y: 10}], ["window:monitor_at_point", {x: -5000, y: 0}],
            ["window:toggle_maximize"], ["window:title", {label: "elsewhere"}],
            ["resource:release", {rid: 1}],
            ["path:join", {paths: ["/a/b", "../c", "", "d/"]}], ["path:normalize", {path: "a//b/./c/.."}],
            ["path:normalize", {path: "../../x/.."}], ["path:base_name", {path: "/x/y.txt", ext: ".txt"}],
            ["path:dir_name", {path: "/x/y/"}], ["path:dir_name", {path: "file"}],
            ["path:extension", {path: "/x/archive.tar.gz"}], ["path:extension", {path: "/x/.bashrc"}],
            ["path:is_absolute", {path: "rel/x"}], ["path:resolve", {paths: ["/srv", "a", "/b", "c"]}],
            ["path:resolve_directory", {directory: "app_data", path: "saves"}],
            ["path:resolve_directory", {directory: "nowhere"}]]) {
        const name = key + (args ? " " + JSON.stringify(args) : "");
        try { out[name] = {ok: await velmoriaHost.invoke(key, args || {})}; }
        catch (e) { out[name] = {error: String(e)}; }
    }
    return out;' >"$T/reads.json"
it_bind reads "$T/reads.json"
it_check "application" \
    '[reads[k]["ok"] for k in ("app:name", "app:version")] == ["Velmoria", "1.2.5"] and __import__("re").fullmatch(r"\d+\.\d+\.\d+", reads["app:platform_version"]["ok"])' 'reads'
it_check "the window, as the X server has it" \
    'reads["window:title"]["ok"] == props["net_wm_name"] and reads["window:inner_size"]["ok"] == {"width": props["w"], "height": props["h"]} and reads["window:inner_position"]["ok"] == {"x": props["root_x"], "y": props["root_y"]} and reads["window:outer_size"]["ok"] == {"width": props["frame"]["outer_w"], "height": props["frame"]["outer_h"]} and reads["window:outer_position"]["ok"] == {"x": props["frame"]["x"], "y": props["frame"]["y"]}' \
    '{k: v for k, v in reads.items() if k.startswith("window:")}'
it_check "its settings and state" \
    '[reads["window:" + k]["ok"] for k in ("is_resizable", "is_maximizable", "is_decorated", "is_closable", "is_visible", "is_focused", "is_minimized", "is_maximized", "is_fullscreen", "is_minimizable", "theme", "scale_factor")] == [False, False, True, True, True, props["active"], False, False, False, True, "dark", 1]'
it_check "the monitors and the pointer" \
    'len(reads["window:monitors"]["ok"]) == 1 and reads["window:monitors"]["ok"][0]["size"] == {"width": 1280, "height": 1024} and reads["window:primary_monitor"]["ok"] in (None, reads["window:monitors"]["ok"][0]) and reads["window:monitor_at_point {\"x\":10,\"y\":10}"]["ok"] == reads["window:monitors"]["ok"][0] and reads["window:monitor_at_point {\"x\":-5000,\"y\":0}"]["ok"] is None and reads["window:cursor_position"]["ok"] == {"x": 321, "y": 123}'
it_check "the title-bar double click is refused to a window that may not be maximized" \
    'reads["window:toggle_maximize"] == {"error": "the window may not be maximized"}'
it_check "a window that does not exist" \
    'reads["window:title {\"label\":\"elsewhere\"}"] == {"error": "no window labelled \"elsewhere\""}'
"$IT_PY" - "$XDG_DATA_HOME" >"$T/paths-want.json" <<'EOF'
import json, sys
print(json.dumps({
    'path:join {"paths":["/a/b","../c","","d/"]}': {"ok": "/a/c/d"},
    'path:normalize {"path":"a//b/./c/.."}': {"ok": "a/b"},
    'path:normalize {"path":"../../x/.."}': {"ok": "../.."},
    'path:base_name {"path":"/x/y.txt","ext":".txt"}': {"ok": "y"},
    'path:dir_name {"path":"/x/y/"}': {"ok": "/x"},
    'path:dir_name {"path":"file"}': {"ok": "."},
    'path:extension {"path":"/x/archive.tar.gz"}': {"ok": "gz"},
    'path:extension {"path":"/x/.bashrc"}': {"ok": ""},
    'path:is_absolute {"path":"rel/x"}': {"ok": False},
    'path:resolve {"paths":["/srv","a","/b","c"]}': {"ok": "/b/c"},
    'path:resolve_directory {"directory":"app_data","path":"saves"}':
        {"ok": sys.argv[1] + "/qelt.korvessa.example/saves"},
    'path:resolve_directory {"directory":"nowhere"}':
        {"error": 'invalid args `directory` for command `path:resolve_directory`: no directory called "nowhere" on this system'},
}))
EOF
it_bind paths "$T/paths-want.json"
it_check "paths" 'all(reads.get(k) == v for k, v in paths.items())' \
    '{k: reads.get(k) for k, v in paths.items() if reads.get(k) != v}'
it_check "no resource was handed out, so none can be released" \
    'reads["resource:release {\"rid\":1}"] == {"error": "no resource with id 1"}'
host_value 'const b64 = (bytes) => btoa(String.fromCharCode(...bytes));
    const call = async (key, args) => {
        try { return {ok: await velmoriaHost.invoke(key, args)}; } catch (e) { return {error: String(e)}; }
    };
    const frame = velmoriaHost.frame;
    const pixels = [];
    for (let i = 0; i < 3 * 2 * 4; i++) pixels.push((i * 37) % 256);
    const made = await call("image:from_pixels", {width: 3, height: 2, rgba: b64(pixels), frame});
    const png = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8AAQg0AD3oDfnfpf5cAAAAASUVORK5CYII=";
    const decoded = await call("image:from_encoded", {bytes: png, frame});
    const jpeg = await call("image:from_encoded", {bytes: "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYUGBIUFRT/2wBDAQMEBAUEBQkFBQkUDQsNFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBT/wAARCAACAAMDAREAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAAB//EABQQAQAAAAAAAAAAAAAAAAAAAAD/xAAVAQEBAAAAAAAAAAAAAAAAAAAHCP/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/AC9UAkf/2Q==", frame});
    return {
        made: made,
        same: (await call("image:pixels", {rid: made.ok})).ok === b64(pixels),
        size: await call("image:size", {rid: made.ok}),
        png: (await call("image:pixels", {rid: decoded.ok})).ok === b64([255, 0, 0, 255, 0, 0, 255, 128]),
        jpeg: await call("image:size", {rid: jpeg.ok}),
        damaged: await call("image:from_encoded", {bytes: png.slice(0, 40), frame}),
        released: await call("resource:release", {rid: made.ok}),
        after: await call("image:size", {rid: made.ok}),
    };' >"$T/images.json"
it_bind images "$T/images.json"
it_check "an image made from pixels comes back byte for byte, and a PNG and a JPEG are decoded" \
    'images["made"] == {"ok": 1} and images["same"] and images["size"] == {"ok": {"width": 3, "height": 2}} and images["png"] and images["jpeg"] == {"ok": {"width": 3, "height": 2}}' 'images'
it_check "a damaged image is an error; a released one is gone" \
    'images["damaged"]["error"].startswith("the image cannot be decoded") and images["released"] == {"ok": None} and images["after"] == {"error": "no image with id 1"}' 'images'
cmd_same "set the title" "$(host_invoke '"window:set_title"' '{title: "Renamed 改名"}')" '{"ok": null}'
it_expect "the X server has the new title" \
    it_poll 10 '[[ $("$XWATCH" props "$CMD_WIN" | it_json - "d[\"net_wm_name\"]") == "Renamed 改名" ]]'
IT_CASE=shortcuts
cmd_same "no page shortcuts before the program has its keyboard-shortcut service" \
    "$(host_value 'try { await velmoriaHost.hotkey.isRegistered("F9"); return "answered"; } catch (e) { return String(e); }')" \
    '"the keyboard-shortcut service is not registered"'
it_expect "(a game page ready for play registers it)" host_play
host_open "$MAKER/calls.html"
host_value 'window.hits = []; await velmoriaHost.hotkey.register("F9", e => hits.push(e.state)); return true;' >/dev/null
cmd_same "F9 is registered" "$(host_value 'return await velmoriaHost.hotkey.isRegistered("F9")')" true
it_expect "and held: another program cannot take it" test "$("$XWATCH" grab-key F9 | it_json - 'd["grabbed"]')" = False
xdotool key F9
it_expect "a press reaches the page's handler, then the release" \
    it_poll 10 '[[ $(host_value "return hits") == "[\"Pressed\", \"Released\"]" ]]'
host_value 'await velmoriaHost.hotkey.unregister("F9"); return true;' >/dev/null
cmd_same "once unregistered it is not" "$(host_value 'return await velmoriaHost.hotkey.isRegistered("F9")')" false
it_expect "and another program can have it" eval '"$XWATCH" grab-key F9 >/dev/null'
"$XWATCH" grab-key F8 --hold >"$T/held.json" &
IT_PIDS+=("$!")
it_poll 10 '[[ -s $T/held.json ]]'
cmd_same "a key another program holds is refused" \
    "$(host_value 'try { await velmoriaHost.hotkey.register("F8", () => {}); return "registered"; } catch (e) { return String(e); }')" \
    '"the shortcut F8 is held by another program"'
cmd_same "so is a name that is no key" "$(host_invoke '"hotkey:register"' '{shortcuts: ["ctrl+nokey"], handler: 1, frame: "0"}')" \
    '{"error": "invalid args `shortcuts` for command `hotkey:register`: invalid shortcut \"ctrl+nokey\": unknown key \"nokey\""}'

it_expect "the program is still running" it_alive "$IT_PROG_PID"

it_finish
