# Integration harness: sourced by the test scripts in this folder.
# shellcheck shell=bash disable=SC2016,SC2034
# (conditions for it_poll are single-quoted on purpose: they are evaluated on
# each try; some variables are set here for the test scripts to read)
#
#   source harness.sh
#   it_setup                 # bus, Xvfb, openbox, stand-in service; teardown on EXIT
#   it_start_program         # runs $VELMORIA_BIN, sets IT_PROG_PID
#   ...
#   it_finish                # exit status from the checks
#
# Inputs (environment):
#   VELMORIA_BIN   the program under test
#   XWATCH         the xwatch helper (built next to the tests)
#   IT_ARTIFACTS   where screenshots and dumps go (default: $IT_TMP/artifacts, removed)
#   IT_KEEP=1      keep the temp dir (with the program's output) after the run
#   IT_NO_SERVICE=1  do not start the stand-in game service
#   IT_TIME_LIMIT  seconds before the run gives up and tears down (default 240)
#
# Everything started here carries VELMORIA_IT_TOKEN=<unique> in its environment;
# teardown ends the processes it started by pid, then sweeps /proc for anything
# still carrying the token (D-Bus activated helpers, orphaned children).

IT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
IT_REPO=$(cd "$IT_DIR/../.." && pwd)
IT_SERVER=$IT_REPO/tests/fixtures/game_service/server.py
# shellcheck source=../lib/xvfb.sh
source "$IT_REPO/tests/lib/xvfb.sh"
IT_PORT=47811
IT_ORIGIN=http://127.0.0.1:$IT_PORT
IT_PY=/usr/bin/python3
IT_APP_CLASS=qelt.korvessa.example
IT_SCREEN=${IT_SCREEN:-1280x1024x24}

IT_FAILS=0
IT_PIDS=()       # infrastructure, killed in reverse order
IT_PROG_PID=
IT_CASE=

it_log() { printf '# %s\n' "$*"; }
it_die() {
    printf 'HARNESS ERROR: %s\n' "$*"
    exit 99
}

# ---------------------------------------------------------------------------
# set-up and tear-down

# Where it can (root, unshare), a run gets a network namespace of its own: the
# service port is fixed, so runs on one machine (tests, benchmarks) would
# otherwise take turns for it. Re-runs the test script inside; everything else
# (X display, bus, files) stays shared as usual. IT_SHARED_NETWORK=1 opts out.
it_private_network() {
    [[ ${IT_NETNS:-0} == 1 || ${IT_SHARED_NETWORK:-0} == 1 ]] && return 0
    command -v unshare >/dev/null && command -v ip >/dev/null || return 0
    unshare --net true 2>/dev/null || return 0
    exec unshare --net -- env IT_NETNS=1 bash -c 'ip link set lo up && exec bash "$0"' "$0"
}

it_setup() {
    it_private_network
    [[ -x ${XWATCH:-} ]] || it_die "XWATCH is not set to the xwatch binary"
    command -v Xvfb >/dev/null || it_die "Xvfb is not installed"
    command -v openbox >/dev/null || it_die "openbox is not installed"
    command -v dbus-daemon >/dev/null || it_die "dbus-daemon is not installed"
    # The program's texts are Chinese; screenshots of failures must show them.
    [[ -n $(fc-list :lang=zh family 2>/dev/null) ]] || it_die "no CJK font is installed (fonts-wqy-microhei)"

    IT_TMP=$(mktemp -d "${TMPDIR:-/tmp}/velmoria-it.XXXXXX")
    chmod 700 "$IT_TMP"
    IT_TOKEN=velmoria-it-$$-$RANDOM$RANDOM
    export VELMORIA_IT_TOKEN=$IT_TOKEN
    trap it_teardown EXIT
    trap 'exit 130' INT TERM
    # Give up before ctest would kill us outright, so the teardown still runs.
    (sleep "${IT_TIME_LIMIT:-240}" && echo "# time limit reached" && kill -TERM $$) &
    IT_WATCHDOG_PID=$!

    IT_ARTIFACTS=${IT_ARTIFACTS:-$IT_TMP/artifacts}
    mkdir -p "$IT_ARTIFACTS"
    rm -f "$IT_ARTIFACTS"/failure* # from an earlier run
    export HOME=$IT_TMP/home
    export XDG_CONFIG_HOME=$IT_TMP/config XDG_DATA_HOME=$IT_TMP/data XDG_CACHE_HOME=$IT_TMP/cache
    export XDG_RUNTIME_DIR=$IT_TMP/runtime TMPDIR=$IT_TMP/tmp
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS \
        XDG_SESSION_TYPE XDG_CURRENT_DESKTOP DESKTOP_SESSION
    export GDK_BACKEND=x11

    # Session bus.
    local bus
    bus=$(dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nopidfile --fork \
        --print-address=1 --print-pid=1) || it_die "dbus-daemon did not start"
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    export DBUS_SESSION_BUS_ADDRESS
    IT_PIDS+=("$(sed -n 2p <<<"$bus")")

    # X server on a free display of the tests' range (tests/lib/xvfb.sh).
    xvfb_start "$IT_SCREEN" "$IT_TMP/xvfb.log" ||
        it_die "Xvfb did not start: $(tail -5 "$IT_TMP/xvfb.log")"
    IT_XVFB_PID=$XVFB_PID
    IT_PIDS+=("$IT_XVFB_PID")

    # Window manager: the stock configuration, except that windows that do not
    # place themselves go to the top-left of the free area. With the stock
    # "centre in the free area" an unpositioned window on an empty screen lands
    # within a pixel of the centre, which would hide a client that never
    # centres itself.
    mkdir -p "$XDG_CONFIG_HOME/openbox"
    sed 's|<center>yes</center>|<center>no</center>|' /etc/xdg/openbox/rc.xml \
        >"$XDG_CONFIG_HOME/openbox/rc.xml"
    grep -q '<center>no</center>' "$XDG_CONFIG_HOME/openbox/rc.xml" ||
        it_die "could not derive the openbox configuration from /etc/xdg/openbox/rc.xml"
    openbox --sm-disable --config-file "$XDG_CONFIG_HOME/openbox/rc.xml" >"$IT_TMP/openbox.log" 2>&1 &
    IT_WM_PID=$!
    IT_PIDS+=("$IT_WM_PID")
    it_poll 20 '[[ $("$XWATCH" root 2>/dev/null) == *"\"wm\":\"Openbox\""* ]]' ||
        it_die "openbox did not take the screen: $(tail -5 "$IT_TMP/openbox.log")"

    [[ ${IT_NO_SERVICE:-0} == 1 ]] || it_start_server
    it_log "display $DISPLAY, bus $DBUS_SESSION_BUS_ADDRESS, temp $IT_TMP," \
        "$([[ ${IT_NETNS:-0} == 1 ]] && echo "own network namespace" || echo "shared network")"
}

# The service port is fixed (the program is built against it); another run may
# hold it for a while, so wait for it rather than fail at once.
it_start_server() {
    local tries=0
    while :; do
        rm -f "$IT_TMP/server.ready"
        "$IT_PY" "$IT_SERVER" --port "$IT_PORT" --ready-file "$IT_TMP/server.ready" \
            >"$IT_TMP/server.log" 2>&1 &
        IT_SERVER_PID=$!
        # Ours is up when it says so; a reply on the port could be another run's.
        if it_poll 10 '[[ -e $IT_TMP/server.ready ]] || ! kill -0 $IT_SERVER_PID 2>/dev/null' &&
            [[ -e $IT_TMP/server.ready ]] && kill -0 "$IT_SERVER_PID" 2>/dev/null; then
            IT_PIDS+=("$IT_SERVER_PID")
            return 0
        fi
        kill "$IT_SERVER_PID" 2>/dev/null
        wait "$IT_SERVER_PID" 2>/dev/null
        tries=$((tries + 1))
        ((tries < 60)) || it_die "stand-in service could not listen on port $IT_PORT: $(cat "$IT_TMP/server.log")"
        sleep 1
    done
}

it_teardown() {
    local rc=$?
    trap - EXIT
    [[ -n ${IT_WATCHDOG_PID:-} ]] && kill "$IT_WATCHDOG_PID" 2>/dev/null
    if ((rc != 0)) && [[ -n ${DISPLAY:-} ]]; then
        it_screenshot "$IT_ARTIFACTS/failure${IT_CASE:+-$IT_CASE}.png" || true
        it_http /__state >"$IT_ARTIFACTS/failure-state.json" 2>/dev/null || true
    fi
    [[ -n $IT_PROG_PID ]] && it_stop_pid "$IT_PROG_PID"
    [[ -n ${IT_WATCH_PID:-} ]] && it_stop_pid "$IT_WATCH_PID"
    # Helpers the bus or the program started go before the X server and the
    # bus they talk to; then the infrastructure, last started first.
    local i pid keep=" ${IT_PIDS[*]} "
    for pid in $(it_token_pids); do
        [[ $keep == *" $pid "* ]] || kill -TERM "$pid" 2>/dev/null
    done
    for ((i = ${#IT_PIDS[@]} - 1; i >= 0; i--)); do
        it_stop_pid "${IT_PIDS[i]}"
    done
    it_sweep_token KILL
    if [[ ${IT_KEEP:-0} == 1 ]]; then
        echo "# kept $IT_TMP"
    elif [[ -n ${IT_TMP:-} ]]; then
        rm -rf "$IT_TMP"
    fi
    exit "$rc"
}

# TERM, then KILL if it lingers; reaps it if it is our child.
it_stop_pid() {
    local pid=$1
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null
    it_poll 5 '! it_alive '"$pid" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
}

# Processes (other than this shell) that inherited our token (or the given VAR=value).
it_token_pids() {
    "$IT_PY" - "${1:-VELMORIA_IT_TOKEN=$IT_TOKEN}" "$$" "$BASHPID" <<'EOF'
import os, sys
want, skip = sys.argv[1].encode(), set(sys.argv[2:])
for d in os.listdir('/proc'):
    if not d.isdigit() or d in skip or int(d) == os.getpid():
        continue
    try:
        with open(f'/proc/{d}/environ', 'rb') as f:
            env = f.read().split(b'\0')
        with open(f'/proc/{d}/stat') as f:
            state = f.read().rsplit(')', 1)[1].split()[0]
    except OSError:
        continue
    if want in env and state not in 'ZX':
        print(d)
EOF
}

it_sweep_token() {
    local sig=${1:-KILL} pid
    for pid in $(it_token_pids); do
        kill -"$sig" "$pid" 2>/dev/null || true
    done
}

# ---------------------------------------------------------------------------
# small utilities

# it_poll SECONDS 'shell condition' : true once the condition holds
it_poll() {
    local limit=$1 cond=$2 start=$SECONDS
    while ((SECONDS - start < limit)); do
        eval "$cond" && return 0
        sleep 0.1
    done
    eval "$cond"
}

# alive and not a zombie
it_alive() {
    local st
    st=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n $st && $st != Z && $st != X ]]
}

# pids of all descendants of a pid, found through /proc/*/stat
it_descendants() {
    "$IT_PY" - "$1" <<'EOF'
import os, sys
kids = {}
for d in os.listdir('/proc'):
    if not d.isdigit():
        continue
    try:
        with open(f'/proc/{d}/stat') as f:
            s = f.read()
    except OSError:
        continue
    ppid = int(s[s.rindex(')') + 2:].split()[1])
    kids.setdefault(ppid, []).append(int(d))
todo, out = [int(sys.argv[1])], []
while todo:
    for k in kids.get(todo.pop(), []):
        out.append(k)
        todo.append(k)
print(' '.join(map(str, out)))
EOF
}

# it_json FILE|- EXPR : prints a Python expression over the JSON document d
it_json() {
    "$IT_PY" -c '
import json, sys
d = json.load(sys.stdin if sys.argv[1] == "-" else open(sys.argv[1]))
print(eval(sys.argv[2]))' "$1" "$2"
}

it_comm() { cat "/proc/$1/comm" 2>/dev/null || echo '?'; }

it_http() {
    "$IT_PY" -c '
import sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=5) as r:
    sys.stdout.write(r.read().decode())
' "$IT_ORIGIN$1"
}

it_reset_service() { it_http /__reset >/dev/null; }

# it_wait_event SECONDS NAME PAGE : waits until the stand-in has recorded it
it_wait_event() {
    local limit=$1 name=$2 pg=$3
    it_poll "$limit" 'it_http /__state | "$IT_PY" -c "
import json, sys
d = json.load(sys.stdin)
sys.exit(0 if any(e[\"name\"] == sys.argv[1] and e[\"page\"] == sys.argv[2] for e in d[\"events\"]) else 1)
" "$name" "$pg"'
}

it_screenshot() {
    local file=${1:-$IT_ARTIFACTS/screen-$(date +%H%M%S).png}
    import -display "$DISPLAY" -window root "$file" 2>/dev/null && it_log "screenshot: $file"
}

# ---------------------------------------------------------------------------
# the program under test

it_start_program() {
    [[ -x ${VELMORIA_BIN:-} ]] || it_die "VELMORIA_BIN is not set to the program"
    IT_PROG_TOKEN=velmoria-prog-$RANDOM$RANDOM
    VELMORIA_IT_PROGRAM=$IT_PROG_TOKEN "$VELMORIA_BIN" "$@" >>"$IT_TMP/program.out" 2>&1 &
    IT_PROG_PID=$!
    echo "$IT_PROG_PID" >"$IT_TMP/program.pid"
}

# Processes left from the last program start (it or anything that inherited its marker).
it_program_leftovers() {
    it_token_pids "VELMORIA_IT_PROGRAM=$IT_PROG_TOKEN"
}

# it_wait_exit SECONDS : waits for the program to end; sets IT_PROG_RC (or empty on timeout)
it_wait_exit() {
    IT_PROG_RC=
    it_poll "$1" '! it_alive $IT_PROG_PID' || return 1
    wait "$IT_PROG_PID"
    IT_PROG_RC=$?
    IT_PROG_PID=
    return 0
}

# it_program_windows NAME : ids (one a line) of the program's managed windows titled exactly NAME
it_program_windows() {
    "$XWATCH" find --pid "$IT_PROG_PID" --name "$1" | "$IT_PY" -c '
import json, sys
print("\n".join(json.load(sys.stdin)))'
}

# it_activate WIN : true once WIN has the focus; asks the window manager for it
# if it does not get it by itself (openbox may keep the focus where it was)
it_activate() {
    it_poll 5 '[[ $("$XWATCH" props '"$1"') == *"\"active\":true"* ]]' && return 0
    xdotool windowactivate "$1" 2>/dev/null
    it_poll 10 '[[ $("$XWATCH" props '"$1"') == *"\"active\":true"* ]]'
}

# it_wm_round_trip WIN : the window manager handles requests in order, so once
# a state change asked for now shows, everything asked of it before (by anyone
# whose request reached the server before) has been acted on
it_wm_round_trip() {
    "$XWATCH" wm-state "$1" add _NET_WM_STATE_ABOVE
    it_poll 10 '[[ $("$XWATCH" props '"$1"') == *_NET_WM_STATE_ABOVE* ]]' || return 1
    "$XWATCH" wm-state "$1" remove _NET_WM_STATE_ABOVE
    it_poll 10 '[[ $("$XWATCH" props '"$1"') != *_NET_WM_STATE_ABOVE* ]]'
}

# it_sign_in WIN [USER] : on the stand-in's login page in WIN, types the user
# name into the form and presses Enter, as a player would (the page must have
# loaded; the first Tab goes to the user name field)
it_sign_in() {
    it_activate "$1" || return 1
    xdotool key Tab && xdotool type --delay 30 "${2:-tester}" && xdotool key Return
}

# it_ping WIN : a round trip through the program's event loop (_NET_WM_PING);
# true once the program has read everything sent to WIN before, and its loop
# is free again
it_ping() { "$XWATCH" ping "$1" --timeout-ms "${2:-20000}" >/dev/null; }

# Start xwatch first-map before the program: it_watch_start OUT [extra options]
it_watch_start() {
    local out=$1
    shift
    rm -f "$IT_TMP/watch.ready" "$IT_TMP/program.pid"
    "$XWATCH" first-map --pid-file "$IT_TMP/program.pid" --class "$IT_APP_CLASS" \
        --ready-file "$IT_TMP/watch.ready" "$@" >"$out" &
    IT_WATCH_PID=$!
    it_poll 10 '[[ -e $IT_TMP/watch.ready ]]' || it_die "xwatch did not start"
}

it_watch_wait() {
    wait "$IT_WATCH_PID"
}

# ---------------------------------------------------------------------------
# checks: TAP-like lines, counted; it_finish turns them into the exit status

# it_check MESSAGE PY_EXPR [PY_DETAIL] with JSON files bound by it_bind NAME FILE
declare -A IT_BOUND=()
it_bind() { IT_BOUND[$1]=$2; }

it_check() {
    local msg=$1 expr=$2 detail=${3:-}
    local args=() k
    for k in "${!IT_BOUND[@]}"; do args+=("$k=${IT_BOUND[$k]}"); done
    if "$IT_PY" - "$expr" "$detail" "${args[@]}" <<'EOF'; then
import json, sys
expr, detail, binds = sys.argv[1], sys.argv[2], sys.argv[3:]
env = {}
for b in binds:
    name, _, path = b.partition('=')
    try:
        with open(path) as f:
            env[name] = json.load(f)
    except (OSError, ValueError) as e:
        env[name] = None
try:
    ok = bool(eval('(' + expr + '\n)', env))
except Exception as e:
    print(f'#   error evaluating {expr!r}: {e!r}')
    ok = False
if not ok:
    print(f'#   failed: {expr}')
    if detail:
        try:
            value = eval('(' + detail + '\n)', env)
            print(f'#   got: {value!r}')
        except Exception as e:
            print(f'#   error evaluating {detail!r}: {e!r}')
sys.exit(0 if ok else 1)
EOF
        echo "ok - ${IT_CASE:+$IT_CASE: }$msg"
    else
        echo "not ok - ${IT_CASE:+$IT_CASE: }$msg"
        IT_FAILS=$((IT_FAILS + 1))
    fi
}

# it_expect MESSAGE command... : the command's success is the check
it_expect() {
    local msg=$1
    shift
    if "$@"; then
        echo "ok - ${IT_CASE:+$IT_CASE: }$msg"
    else
        echo "not ok - ${IT_CASE:+$IT_CASE: }$msg"
        IT_FAILS=$((IT_FAILS + 1))
    fi
}

it_finish() {
    if ((IT_FAILS > 0)); then
        echo "# $IT_FAILS check(s) failed"
        exit 1
    fi
    exit 0
}
