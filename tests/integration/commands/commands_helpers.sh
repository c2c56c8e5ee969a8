# Helpers for the page-command tests; sourced after ../harness.sh.
# shellcheck shell=bash disable=SC2016
#
# Inputs (environment): PAGE_HOST, the test host built next to the tests (page_host.cpp).

[[ -x ${PAGE_HOST:-} ]] || it_die "PAGE_HOST is not set to the page_host test program"

CMD_SERVER=$IT_REPO/tests/fixtures/maker_site/server.py
MAKER=http://127.0.0.1:47812
OTHER=http://localhost:47812
GAME=$IT_ORIGIN
APP=velmoria://app

# The stand-in sites: the maker's, another site on its port, and (with "game") pages on the
# game service's origin. Run with IT_NO_SERVICE=1 when the game's origin is wanted.
cmd_start_sites() {
    local extra=()
    [[ ${1:-} == game ]] && extra=(--game-port "$IT_PORT")
    rm -f "$IT_TMP/sites.ready"
    "$IT_PY" "$CMD_SERVER" --port 47812 "${extra[@]}" --ready-file "$IT_TMP/sites.ready" \
        >"$IT_TMP/sites.log" 2>&1 &
    IT_PIDS+=("$!")
    it_poll 20 '[[ -e $IT_TMP/sites.ready ]]' || it_die "the stand-in sites did not start: $(cat "$IT_TMP/sites.log")"
}

# The page host on ADDRESS; its window's id in CMD_WIN.
cmd_start_host() {
    rm -f "$IT_TMP/host.in"
    mkfifo "$IT_TMP/host.in"
    exec 7<>"$IT_TMP/host.in"
    # A background job's input would be /dev/null; the host reads the pipe itself.
    printf '#!/bin/sh\nexec "%s" "$@" <"%s"\n' "$PAGE_HOST" "$IT_TMP/host.in" >"$IT_TMP/page_host.sh"
    chmod +x "$IT_TMP/page_host.sh"
    it_watch_start "$IT_TMP/host-map.json" --settle-ms 0 --timeout-ms 60000
    VELMORIA_BIN=$IT_TMP/page_host.sh it_start_program "$1"
    it_watch_wait
    CMD_WIN=$(it_json "$IT_TMP/host-map.json" 'd["client"]') || it_die "the page host's window did not appear"
    CMD_WANT=$1
    it_poll 30 host_loaded || it_die "the page host did not load $1"
}

# host_reply ID : the host's answer to request ID, once it is there
host_reply() {
    "$IT_PY" - "$IT_TMP/program.out" "$1" <<'PY'
import json, sys
want = int(sys.argv[2])
with open(sys.argv[1], errors='replace') as f:
    for line in f:
        if line.startswith('@@host '):
            try:
                d = json.loads(line[7:])
            except ValueError:
                continue
            if d.get('id') == want:
                print(json.dumps(d))
                sys.exit(0)
sys.exit(1)
PY
}

# host_send JSON-FIELDS : sends {"id": N, FIELDS}; sets CMD_ID (kept in a file: callers run in
# command substitutions)
host_send() {
    CMD_ID=$(($(cat "$IT_TMP/host.id" 2>/dev/null || echo 0) + 1))
    echo "$CMD_ID" >"$IT_TMP/host.id"
    printf '{"id": %d, %s}\n' "$CMD_ID" "$1" >&7
}

# host_run BODY [SECONDS] : runs BODY as an async function in the page; prints the answer
# ({"id", "ok"} or {"id", "error"}); fails when none comes in time
host_run() {
    local body
    body=$("$IT_PY" -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$1")
    host_send "\"body\": $body"
    it_poll "${2:-30}" 'host_reply $CMD_ID >/dev/null' || return 1
    host_reply "$CMD_ID"
}

# host_value BODY : just the "ok" value as JSON (fails on an error)
host_value() {
    local reply
    reply=$(host_run "$@") || return 1
    it_json - 'json.dumps(d["ok"], ensure_ascii=False) if "ok" in d else sys.exit(1)' <<<"$reply"
}

# host_open ADDRESS : loads ADDRESS and waits until its document has loaded, with the page API
host_open() {
    host_send "\"load\": $("$IT_PY" -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$1")"
    CMD_WANT=$1
    it_poll 30 'host_loaded'
}
# host_play: a game page ready for play, as the player reaches one: the program maximizes the
# window and registers its keyboard-shortcut service, which pages' shortcuts need too.
host_play() {
    host_open "$GAME/dialogs.html?is_client=1" &&
        it_poll 20 '"$XWATCH" props "$CMD_WIN" | it_json - "\"_NET_WM_STATE_MAXIMIZED_VERT\" in (d[\"state\"] or [])" | grep -qx True'
}
host_loaded() {
    local state
    state=$(host_value 'return [location.href, document.readyState, typeof velmoriaHost]' 5 2>/dev/null) &&
        [[ $(it_json - 'd[0]' <<<"$state") == "$CMD_WANT" ]] &&
        [[ $(it_json - 'd[1:]' <<<"$state") == "['complete', 'object']" ]]
}

# The outcome of one call from the page: {"ok": value} or {"error": text}
host_invoke() {
    host_value "try { return {ok: await velmoriaHost.invoke($1, $2)}; } catch (e) { return {error: String(e)}; }"
}

# cmd_listing NAME : a list the page host prints at its start, into $IT_TMP/NAME.json: "commands",
# the program's command keys with whether its table grants each; "helpers", the functions the
# page-API reference declares beside invoke
cmd_listing() {
    grep -m1 "^@@$1 " "$IT_TMP/program.out" | cut -d' ' -f2- >"$IT_TMP/$1.json"
}

# cmd_sweep NAME : every command key (cmd_listing commands) called from the page now shown, into
# $IT_TMP/sweep-NAME.json: per key "passed" when the authority let it through (whatever the
# command then answered), else the error. The arguments are ones no command can act on (a number
# where a window label or a dialog title goes), so that nothing that passes opens a box or
# changes the window.
cmd_sweep() {
    local keys
    keys=$(it_json "$IT_TMP/commands.json" 'json.dumps([c["key"] for c in d])')
    host_value "const out = {};
        for (const key of $keys) {
            try { await velmoriaHost.invoke(key, {label: 0, title: 0}); out[key] = 'passed'; }
            catch (error) { out[key] = String(error); }
        }
        return out;" 120 >"$IT_TMP/sweep-$1.json"
}

# Window ids the program maps from now on (message boxes, file dialogs): new_windows FILE
cmd_program_windows() {
    "$XWATCH" find --pid "$IT_PROG_PID" | it_json - '" ".join(sorted(d))'
}

# new_window: the program's one window besides the page's (a box or a file dialog), once there
# is one
new_window() {
    local w
    for w in $(cmd_program_windows); do
        [[ $w == "$CMD_WIN" ]] || {
            echo "$w"
            return 0
        }
    done
    return 1
}

# start_body BODY: starts BODY in the page without waiting for it; its id in PENDING
start_body() {
    host_send "\"body\": $("$IT_PY" -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$1")"
    PENDING=$CMD_ID
}

# cmd_same MESSAGE GOT WANT : a check that shows both texts when they differ
cmd_same() {
    it_expect "$1" test "$2" = "$3"
    [[ $2 == "$3" ]] || printf '#   got:  %s\n#   want: %s\n' "$2" "$3"
}
