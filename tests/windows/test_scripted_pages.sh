#!/usr/bin/env bash
# The page scripts the program hands the engine, run for real: the stand-in engine has them run
# by the script host (script_host.js, under Node.js), each document in a fresh context, the
# pages of scripted_pages.js calling host commands through the page API the scripts install,
# over the web view's message channel and the program's bridge. Then the tray's 刷新 evaluates
# its script in the page, which reloads: a new document, whose calls are answered again. What
# the documents did is read from the host's log.
#
#   test_scripted_pages.sh VELMORIA_EXE FAKE_RUNTIME_DLL VERSION NODE
set -uo pipefail
here=$(dirname "$0")
source "$here/wine.sh"
source "$here/program.sh"
source "$here/tray.sh"
exe=$1 fake_runtime=$2 version=$3 node=$4
pages() { "$node" "$here/scripted_pages.js" "$@"; }

desktop_start
program_install "$exe" "$fake_runtime"
"$node" "$here/script_host.js" "$WORK/host-port" "$WORK/host.log" "$here/scripted_pages.js" \
    2>"$WORK/host.stderr" &
STARTED+=("$!")
poll 10 '[[ -s $WORK/host-port ]]' || { log "the script host did not start: $(cat "$WORK/host.stderr")"; exit 1; }

start_program FAKE_WEBVIEW2_SCRIPT_HOST="$(cat "$WORK/host-port")"
check "the game's page and then the application's page make their calls" \
    poll 60 "pages ready '$WORK/host.log' 1"
choose 4
check "刷新 in the tray menu reloads the application's page, which makes its calls again" \
    poll 30 "pages ready '$WORK/host.log' 2"
pages check "$WORK/host.log" "$version"
check "each page's calls, events and errors as they should be (lines above)" test $? -eq 0
if ((FAILURES > 0)); then
    log "the script host's log:" && sed 's/^/#   /' "$WORK/host.log"
    log "its errors:" && sed 's/^/#   /' "$WORK/host.stderr"
    log "the engine's log:" && engine_log | tail -40 | sed 's/^/#   /'
fi
unregister_runtimes
finish
