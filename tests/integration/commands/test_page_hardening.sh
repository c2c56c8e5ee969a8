#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016,SC2317 # deferred conditions; functions called by name
# Hostile pages against the page surface:
#  - only the window's top-level document calls: a maker page framed in a game page or in the
#    program's own page is refused (the program's greet too); top-level maker pages keep their
#    grants
#  - page shortcuts: plain keys and the editing and desktop chords refused, Ctrl+Shift+K taken,
#    a few per page; a document's keys go with it
#    (another X client can grab the key once the page has navigated away); a key another
#    document holds cannot be unregistered
#  - a mail address's attach field never reaches the default handler
#  - a flood of refused 16 MiB calls from a game page: the window still answers the window
#    manager's ping at once
#  - the engine's data and cache folders are private (0700), on the first run and after
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/commands_helpers.sh"
IT_NO_SERVICE=1
it_setup
T=$IT_TMP

# A default handler for mail addresses that writes down each address it is handed.
mkdir -p "$XDG_DATA_HOME/applications"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$T/opened.log" >"$T/opener.sh"
chmod +x "$T/opener.sh"
cat >"$XDG_DATA_HOME/applications/it-opener.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Test opener
Exec=$T/opener.sh %u
MimeType=x-scheme-handler/mailto;x-scheme-handler/tel;
NoDisplay=true
EOF
{
    echo '[Default Applications]'
    for s in mailto tel; do echo "x-scheme-handler/$s=it-opener.desktop"; done
} >"$XDG_CONFIG_HOME/mimeapps.list"

cmd_start_sites game
cmd_start_host "$MAKER/calls.html"
Q=cmd=window:is_fullscreen

IT_CASE=frames
# What a frame of FRAME_URL reports from inside the page now shown ("value" of its one call)
frame_value() {
    host_value "window.reports = [];
        addEventListener('message', e => reports.push(e.data));
        const frame = document.createElement('iframe');
        frame.src = $("$IT_PY" -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$1");
        document.body.appendChild(frame);
        while (!reports.length) await new Promise(r => setTimeout(r, 50));
        return reports[0][0].value;" 30
}
it_expect "a top-level maker page keeps its grants" \
    test "$(host_invoke '"window:is_fullscreen"' '{}')" = '{"ok": false}'
host_open "$GAME/calls.html"
cmd_same "a maker frame in a game page is refused" \
    "$(frame_value "$MAKER/frame.html?$Q")" '"Command window:is_fullscreen not allowed"'
cmd_same "...and so is the program's greet" \
    "$(frame_value "$MAKER/frame.html?cmd=greet")" '"Command greet not allowed"'
it_expect "greet answers the game's top-level page" \
    test "$(host_invoke '"greet"' '{name: "top"}')" = '{"ok": "top"}'
host_open "$APP/index.html"
cmd_same "a maker frame in the program's own page is refused" \
    "$(frame_value "$MAKER/frame.html?$Q")" '"Command window:is_fullscreen not allowed"'
it_expect "the program's own page keeps its grants" \
    test "$(host_invoke '"window:is_fullscreen"' '{}')" = '{"ok": false}'

IT_CASE=shortcuts
it_expect "(a game page ready for play registers the keyboard-shortcut service)" host_play
host_open "$MAKER/calls.html"
register() { host_value "try { await velmoriaHost.hotkey.register($1, () => {}); return 'registered'; } catch (e) { return String(e); }"; }
while IFS='|' read -r keys want; do
    [[ -z $keys ]] && continue
    cmd_same "register $keys" "$(register "$keys")" "$want"
done <<'EOF'
"a"|"invalid args `shortcuts` for command `hotkey:register`: the shortcut a needs Ctrl, Alt or Super, or must be one of F1 to F24"
["F2", "space"]|"invalid args `shortcuts` for command `hotkey:register`: the shortcut space needs Ctrl, Alt or Super, or must be one of F1 to F24"
"Shift+Enter"|"invalid args `shortcuts` for command `hotkey:register`: the shortcut Shift+Enter needs Ctrl, Alt or Super, or must be one of F1 to F24"
"Ctrl+C"|"invalid args `shortcuts` for command `hotkey:register`: the shortcut Ctrl+C belongs to editing or to the desktop, which pages cannot take"
["F3", "Super+L"]|"invalid args `shortcuts` for command `hotkey:register`: the shortcut Super+L belongs to editing or to the desktop, which pages cannot take"
"Ctrl+Alt+F1"|"invalid args `shortcuts` for command `hotkey:register`: the shortcut Ctrl+Alt+F1 belongs to editing or to the desktop, which pages cannot take"
"Alt+Tab"|"invalid args `shortcuts` for command `hotkey:register`: the shortcut Alt+Tab belongs to editing or to the desktop, which pages cannot take"
"Ctrl+Shift+K"|"registered"
"F10"|"registered"
"F11"|"the shortcut F11 is held by another program"
["Alt+F6", "Alt+F7", "Ctrl+F1", "Ctrl+F2", "Ctrl+F3", "Ctrl+F4", "Ctrl+F5", "Ctrl+F6", "Ctrl+F7", "Ctrl+F8", "Ctrl+F9", "Ctrl+F10", "Ctrl+F11", "Ctrl+F12", "Alt+F5"]|"a page holds at most 16 shortcuts; unregister some first"
EOF
host_value 'window.states = [];
    await velmoriaHost.hotkey.register("Ctrl+Alt+K", (e) => states.push(e.state)); return true;' >/dev/null
# [keys pressed and let go | what the page hears]: the modifiers let go before the key or after
while IFS='|' read -r keys want; do
    [[ -z $keys ]] && continue
    host_value 'states.length = 0; return true;' >/dev/null
    read -ra steps <<<"$keys"
    xdotool "${steps[@]}"
    it_expect "$keys: the page hears $want" it_poll 10 '[[ $(host_value "return states") == "$want" ]]'
done <<'EOF'
keydown ctrl keydown alt keydown k keyup ctrl keyup alt keyup k|["Pressed", "Released"]
keydown ctrl keydown alt keydown k keyup k keyup alt keyup ctrl|["Pressed", "Released"]
EOF
it_expect "a refused batch took nothing: F2 is free" eval '"$XWATCH" grab-key F2 >/dev/null'
it_expect "F10 is held" test "$("$XWATCH" grab-key F10 | it_json - 'd["grabbed"]')" = False
cmd_same "another document cannot unregister F10" \
    "$(host_invoke '"hotkey:unregister"' '{shortcuts: ["F10"], frame: "0123456789abcdef0123456789abcdef"}')" \
    '{"error": "the shortcut F10 is held by another document"}'
it_expect "...which stays held" test "$("$XWATCH" grab-key F10 | it_json - 'd["grabbed"]')" = False
host_open "$MAKER/frames.html"
it_expect "once the page has navigated away, another program can have F10" \
    it_poll 10 '"$XWATCH" grab-key F10 >/dev/null'
cmd_same "and the new page finds it free" \
    "$(host_value 'return await velmoriaHost.hotkey.isRegistered("F10")')" false

IT_CASE=mail
host_open "$MAKER/calls.html"
rm -f "$T/opened.log"
cmd_same "a mail address with attach is opened" \
    "$(host_invoke '"shell:open"' '{path: "mailto:player@example.org?subject=Hi&attach=/etc/passwd&%61ttach=/etc/shadow&body=x"}')" \
    '{"ok": null}'
cmd_same "a phone number with parameters is opened" \
    "$(host_invoke '"shell:open"' '{path: "tel:+15550100;phone-context=evil"}')" '{"ok": null}'
it_expect "the default handler got the address without attach, and the number alone" \
    it_poll 10 '[[ $(sort "$T/opened.log" 2>/dev/null) == "$(printf "%s\n" "mailto:player@example.org?subject=Hi&body=x" "tel:+15550100")" ]]'
cmd_same "a mail address with nothing left is refused" \
    "$(host_invoke '"shell:open"' '{path: "mailto:?attach=/etc/passwd"}')" \
    '{"error": "invalid args `path` for command `shell:open`: only http, https, mailto and tel addresses can be opened"}'

IT_CASE=flood
host_open "$GAME/calls.html"
# 100 calls of 16 MiB each, ten at a time, from a page that may call no service command; the
# window manager's pings go while they are sent.
flood='const big = JSON.stringify({id: 1, cmd: "window:close", args: {x: "y".repeat(16 * 1024 * 1024 - 64)}});
    const errors = new Set();
    for (let round = 0; round < 10; round++) {
        const calls = [];
        for (let i = 0; i < 10; i++) calls.push(fetch("velmoria://app/__velmoria/invoke", {method: "POST",
            headers: {"Velmoria-Call": "1"}, body: big}).then(r => r.json()));
        for (const reply of await Promise.all(calls)) errors.add(reply.error);
    }
    return [...errors];'
host_send "\"body\": $("$IT_PY" -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$flood")"
flood_id=$CMD_ID
pings=0 unanswered=0
until host_reply "$flood_id" >/dev/null; do
    "$XWATCH" ping "$CMD_WIN" --timeout-ms 5000 >/dev/null || unanswered=$((unanswered + 1))
    pings=$((pings + 1))
    ((pings < 600)) || break
done
it_expect "the window answered all $pings pings during the flood ($unanswered unanswered)" \
    test "$pings" -gt 0 -a "$unanswered" = 0
cmd_same "every flooded call was refused, unread" "$(host_reply "$flood_id" | it_json - 'json.dumps(d.get("ok"))')" \
    '["invalid page message: larger than 64 KiB, the most a page without host commands may send"]'
it_expect "greet still answers" test "$(host_invoke '"greet"' '{name: "after"}')" = '{"ok": "after"}'

IT_CASE=folders
mode() { stat -c %a "$1"; }
folders_case() { # WHEN
    local data cache
    data=$(echo "$XDG_DATA_HOME"/qelt.*) cache=$(echo "$XDG_CACHE_HOME"/qelt.*)
    it_expect "$1: the data folder is 0700 ($(mode "$data"))" test "$(mode "$data")" = 700
    it_expect "$1: the cache folder is 0700 ($(mode "$cache"))" test "$(mode "$cache")" = 700
    it_expect "$1: the engine wrote in both" \
        test -n "$(find "$data" -mindepth 1 -print -quit)" -a -n "$(find "$cache" -mindepth 1 -print -quit)"
}
folders_case "first run"
# Folders left open (by an older version, say) are made private again before the engine starts.
chmod 0755 "$XDG_DATA_HOME"/qelt.* "$XDG_CACHE_HOME"/qelt.*
it_stop_pid "$IT_PROG_PID"
IT_PROG_PID=
cmd_start_host "$MAKER/calls.html"
folders_case "a later run"

it_finish
