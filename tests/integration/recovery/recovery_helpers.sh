# Helpers for the recovery tests; sourced after ../harness.sh and ../commands/commands_helpers.sh.
# shellcheck shell=bash disable=SC2016

LOGIN_ADDRESS=$IT_ORIGIN/qelt/client/login.php
ERROR_PAGE=velmoria://app/load-error.html

# The page host on ADDRESS, which need not load; its window's id in CMD_WIN.
rec_start_host() {
    rm -f "$IT_TMP/host.in"
    mkfifo "$IT_TMP/host.in"
    exec 7<>"$IT_TMP/host.in"
    printf '#!/bin/sh\nexec "%s" "$@" <"%s"\n' "$PAGE_HOST" "$IT_TMP/host.in" >"$IT_TMP/page_host.sh"
    chmod +x "$IT_TMP/page_host.sh"
    it_watch_start "$IT_TMP/host-map.json" --settle-ms 0 --timeout-ms 60000
    VELMORIA_BIN=$IT_TMP/page_host.sh it_start_program "$1"
    it_watch_wait
    CMD_WIN=$(it_json "$IT_TMP/host-map.json" 'd["client"]') || it_die "the page host's window did not appear"
}

# The page shown: [address, readyState, cause text, English line, button label] (JSON)
rec_page() {
    host_value "return [location.href, document.readyState,
        document.getElementById('cause') ? document.getElementById('cause').textContent : null,
        document.querySelector('.english') ? document.querySelector('.english').textContent : null,
        document.getElementById('retry') ? document.getElementById('retry').textContent : null];" 5 2>/dev/null
}
rec_address() { rec_page | it_json - 'd[0]' 2>/dev/null; }
# true once the error page for CAUSE has loaded
rec_error_shown() {
    local page
    page=$(rec_page) || return 1
    [[ $(it_json - 'd[0] + " " + d[1]' <<<"$page") == "$ERROR_PAGE?cause=$1 complete" ]]
}
# true once ADDRESS has loaded
rec_loaded() {
    local page
    page=$(rec_page) || return 1
    [[ $(it_json - 'd[0] + " " + d[1]' <<<"$page") == "$1 complete" ]]
}

# Marks the document shown now; rec_new_document is true once another one has replaced it.
rec_mark_document() { host_value 'window.recMark = 1; return 1;' >/dev/null; }
rec_new_document() { [[ $(host_value 'return window.recMark === undefined;' 5 2>/dev/null) == true ]]; }
# true once a new document of ADDRESS has loaded (one round trip)
rec_reloaded() {
    [[ $(host_value 'return [window.recMark === undefined, location.href, document.readyState];' 5 2>/dev/null) == \
        "[true, \"$1\", \"complete\"]" ]]
}

# Clicks the error page's retry button, as a player would.
rec_click_retry() {
    local rect client
    rect=$(host_value "const r = document.getElementById('retry').getBoundingClientRect();
        return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];") || return 1
    client=$("$XWATCH" props "$CMD_WIN") || return 1
    read -r x y < <("$IT_PY" -c 'import json, sys; r, c = json.loads(sys.argv[1]), json.loads(sys.argv[2]);
print(c["root_x"] + r[0], c["root_y"] + r[1])' "$rect" "$client")
    xdotool mousemove "$x" "$y" click 1
}

# The page's web processes (the engine names them WebKitWebProcess).
rec_web_processes() {
    local pid
    for pid in $(it_descendants "$IT_PROG_PID"); do
        [[ $(it_comm "$pid") == WebKitWebProces* ]] && echo "$pid"
    done
}
