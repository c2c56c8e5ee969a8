#!/usr/bin/env bash
# Start-up benchmark: how fast the client shows its window and the login page, and how much
# memory it takes once it has, next to a bare GTK + WebKitGTK window (the floor) and to
# chromium --app on the same page. See bench/README.md.
#
# Every run of every contender gets its own session: a private D-Bus bus, its own Xvfb with
# openbox, a fresh stand-in game service, fresh HOME, XDG_* folders and TMPDIR, all removed
# afterwards. All figures are taken from outside the contender, the same way for each:
#   start   CLOCK_MONOTONIC just before exec (bench/launch)
#   map     the first new top-level client window becoming viewable (bench/xmapwatch)
#   request the login page request reaching the stand-in (its time.monotonic() stamp)
#   loaded  the page's "loaded" beacon reaching the stand-in
#   PSS     summed over the process tree from /proc/*/smaps_rollup, --settle seconds after loaded
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO=$(cd "$HERE/.." && pwd)
PY=/usr/bin/python3
PORT=47811
LOGIN_PATH=/qelt/client/login.php
URL=http://127.0.0.1:$PORT$LOGIN_PATH
SERVER=$REPO/tests/fixtures/game_service/server.py

ROUNDS=5
WARMUP=1
PROGRAM=$REPO/build/demo/src/velmoria
TOOLS=
OUT=
CONTENDERS=velmoria,bare,chromium
SETTLE=1
TIMEOUT=60
SCREEN=1920x1080x24
BUILD=0
KEEP_RUNS=0
TRACE=0
WAIT_IDLE=0
CHROMIUM_FLAGS=()

usage() {
    cat <<EOF
usage: bench/startup.sh [options]

  --rounds N           timed rounds per contender (default $ROUNDS)
  --warmup N           untimed rounds per contender first, to warm the page cache (default $WARMUP)
  --program PATH       the client binary (default build/demo/src/velmoria)
  --build              build it first: cmake --preset demo && cmake --build --preset demo
  --tools DIR          where bare_window, xmapwatch and launch are (default: build/demo/bench
                       if they are there, else they are built into build/bench)
  --only LIST          comma-separated subset of: velmoria,bare,chromium (default: all)
  --chromium-flag F    extra flag for chromium (repeatable), e.g. --chromium-flag=--disable-gpu
  --settle S           seconds between the loaded beacon and the memory reading (default $SETTLE)
  --timeout S          give up on a run after S seconds (default $TIMEOUT)
  --out DIR            keep results.jsonl in DIR (default: a temp dir, removed); failed runs'
                       logs go to DIR/failed
  --keep-runs          also keep every run's logs, window and service records in DIR/runs
  --trace              have the client and bare_window stamp their start-up steps
                       (VELMORIA_TRACE_STARTUP) and print when each step was reached
  --wait-idle[=PCT]    before each run, wait until the machine has been at least PCT% idle
                       (default 90) for a second: for shared machines, where other work skews
                       every figure
  -h, --help           this text

The program must be built against the stand-in service on 127.0.0.1:$PORT (the demo preset is).
EOF
}

while (($#)); do
    case $1 in
    --rounds) ROUNDS=$2; shift ;;
    --rounds=*) ROUNDS=${1#*=} ;;
    --warmup) WARMUP=$2; shift ;;
    --warmup=*) WARMUP=${1#*=} ;;
    --program) PROGRAM=$2; shift ;;
    --program=*) PROGRAM=${1#*=} ;;
    --build) BUILD=1 ;;
    --keep-runs) KEEP_RUNS=1 ;;
    --trace) TRACE=1 ;;
    --wait-idle) WAIT_IDLE=90 ;;
    --wait-idle=*) WAIT_IDLE=${1#*=} ;;
    --tools) TOOLS=$2; shift ;;
    --tools=*) TOOLS=${1#*=} ;;
    --only) CONTENDERS=$2; shift ;;
    --only=*) CONTENDERS=${1#*=} ;;
    --chromium-flag) CHROMIUM_FLAGS+=("$2"); shift ;;
    --chromium-flag=*) CHROMIUM_FLAGS+=("${1#*=}") ;;
    --settle) SETTLE=$2; shift ;;
    --settle=*) SETTLE=${1#*=} ;;
    --timeout) TIMEOUT=$2; shift ;;
    --timeout=*) TIMEOUT=${1#*=} ;;
    --out) OUT=$2; shift ;;
    --out=*) OUT=${1#*=} ;;
    -h | --help) usage; exit 0 ;;
    *) echo "startup.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done

die() {
    echo "startup.sh: $*" >&2
    exit 1
}
log() { printf '# %s\n' "$*" >&2; }

[[ $ROUNDS =~ ^[1-9][0-9]*$ ]] || die "--rounds must be a positive number"
[[ $WARMUP =~ ^[0-9]+$ ]] || die "--warmup must be a number"
[[ $WAIT_IDLE =~ ^[0-9]+$ ]] && ((WAIT_IDLE <= 100)) || die "--wait-idle takes a percentage"
for tool in Xvfb openbox dbus-daemon curl "$PY"; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done
[[ -f $SERVER ]] || die "the stand-in service is missing: $SERVER"

IFS=, read -r -a WANTED <<<"$CONTENDERS"
for c in "${WANTED[@]}"; do
    case $c in
    velmoria | bare | chromium) ;;
    *) die "unknown contender '$c' (velmoria, bare, chromium)" ;;
    esac
done
wants() { [[ ,$CONTENDERS, == *,$1,* ]]; }

# ---------------------------------------------------------------------------
# binaries

if ((BUILD)); then
    log "building the client (demo preset)"
    (cd "$REPO" && cmake --preset demo >/dev/null && cmake --build --preset demo >/dev/null) ||
        die "the demo build failed"
fi
if wants velmoria; then
    [[ -x $PROGRAM ]] || die "no client at $PROGRAM (build it with --build, or pass --program)"
    PROGRAM=$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")
fi
if wants chromium; then
    command -v chromium >/dev/null || die "chromium is not installed"
fi

have_tools() { [[ -x $1/bare_window && -x $1/xmapwatch && -x $1/launch ]]; }
if [[ -z $TOOLS ]]; then
    if have_tools "$REPO/build/demo/bench"; then
        TOOLS=$REPO/build/demo/bench
    else
        TOOLS=$REPO/build/bench
        [[ -d $TOOLS ]] || log "building the benchmark helpers into $TOOLS"
        cmake -S "$HERE" -B "$TOOLS" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
            cmake --build "$TOOLS" >/dev/null || die "could not build the helpers in $HERE"
    fi
fi
have_tools "$TOOLS" || die "bare_window, xmapwatch and launch are not all in $TOOLS"
XMAPWATCH=$TOOLS/xmapwatch
LAUNCH=$TOOLS/launch
BARE=$TOOLS/bare_window

# ---------------------------------------------------------------------------
# bookkeeping and clean-up

WORK=$(mktemp -d /tmp/velmoria-bench.XXXXXX)
chmod 700 "$WORK"
if [[ -n $OUT ]]; then
    mkdir -p "$OUT"
    OUT=$(cd "$OUT" && pwd)
else
    OUT=$WORK/out
    mkdir -p "$OUT"
fi
RESULTS=$OUT/results.jsonl
: >"$RESULTS"

RUN_DIR=        # the current run's private folder
RUN_MARK=       # in the environment of everything the current run starts
PROG_MARK=      # in the environment of the contender only
INFRA_PIDS=()   # bus, X server, window manager, stand-in: stopped in reverse order
PROG_PID=
WATCH_PID=

# Processes, other than this shell, whose environment carries the given VAR=value.
pids_with_env() {
    "$PY" - "$1" "$$" <<'EOF'
import os, sys
want, me = sys.argv[1].encode(), {sys.argv[2], str(os.getpid())}
for d in os.listdir('/proc'):
    if not d.isdigit() or d in me:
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

alive() {
    local st
    st=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n $st && $st != Z && $st != X ]]
}

# poll SECONDS 'condition': true as soon as the condition holds
poll() {
    local cond=$2 end=$((SECONDS + $1))
    while ((SECONDS < end)); do
        eval "$cond" && return 0
        sleep 0.05
    done
    eval "$cond"
}

# TERM, then KILL if it is still there after a few seconds; reaps our own children.
stop_pid() {
    local pid=$1
    [[ -n $pid ]] || return 0
    if alive "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        poll 5 "! alive $pid" || kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

# Everything the contender started: its descendants and whatever carries its mark (a child
# that was re-parented to init still carries it).
contender_pids() {
    {
        [[ -n $PROG_PID ]] && alive "$PROG_PID" && echo "$PROG_PID" && descendants "$PROG_PID"
        [[ -n $PROG_MARK ]] && pids_with_env "BENCH_CONTENDER=$PROG_MARK"
    } | sort -un
}

descendants() {
    "$PY" - "$1" <<'EOF'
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
    kids.setdefault(int(s[s.rindex(')') + 2:].split()[1]), []).append(int(d))
todo = [int(sys.argv[1])]
while todo:
    for k in kids.get(todo.pop(), []):
        print(k)
        todo.append(k)
EOF
}

end_run() {
    local pid i
    if [[ -n $PROG_PID || -n $PROG_MARK ]]; then
        for pid in $(contender_pids); do kill -TERM "$pid" 2>/dev/null || true; done
        poll 5 '[[ -z $(contender_pids) ]]' || true
        for pid in $(contender_pids); do kill -KILL "$pid" 2>/dev/null || true; done
        [[ -n $PROG_PID ]] && { wait "$PROG_PID" 2>/dev/null || true; }
    fi
    PROG_PID=''
    PROG_MARK=''
    stop_pid "$WATCH_PID"
    WATCH_PID=''
    for ((i = ${#INFRA_PIDS[@]} - 1; i >= 0; i--)); do
        stop_pid "${INFRA_PIDS[i]}"
    done
    INFRA_PIDS=()
    if [[ -n $RUN_MARK ]]; then
        # D-Bus activated services and anything else the session started.
        for pid in $(pids_with_env "BENCH_RUN=$RUN_MARK"); do kill -KILL "$pid" 2>/dev/null || true; done
        RUN_MARK=''
    fi
    if [[ -n $RUN_DIR ]]; then
        rm -rf "$RUN_DIR"
        RUN_DIR=''
    fi
}

on_exit() {
    local rc=$?
    trap - EXIT
    end_run
    rm -rf "$WORK"
    exit "$rc"
}
trap on_exit EXIT
trap 'exit 130' INT TERM

# ---------------------------------------------------------------------------
# one run of one contender in a fresh session

# Environment of everything a run starts: nothing inherited from the caller's session.
run_env() {
    RUN_ENV=(
        "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
        "LANG=C.UTF-8"
        "HOME=$RUN_DIR/home"
        "USER=$(id -un)"
        "LOGNAME=$(id -un)"
        "SHELL=/bin/sh"
        "XDG_CONFIG_HOME=$RUN_DIR/config"
        "XDG_DATA_HOME=$RUN_DIR/data"
        "XDG_CACHE_HOME=$RUN_DIR/cache"
        "XDG_RUNTIME_DIR=$RUN_DIR/runtime"
        "TMPDIR=$RUN_DIR/tmp"
        "BENCH_RUN=$RUN_MARK"
    )
    [[ -n ${DISPLAY_NAME:-} ]] && RUN_ENV+=("DISPLAY=$DISPLAY_NAME" "GDK_BACKEND=x11")
    [[ -n ${BUS_ADDRESS:-} ]] && RUN_ENV+=("DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS")
    return 0
}
# Background processes are started with env directly (not through a function), so that $! is
# the process itself and not a subshell waiting for it.
in_env() { env -i "${RUN_ENV[@]}" "$@"; }

# Whether the given process holds the listening socket on our port (and not some other
# stand-in that happens to answer there).
owns_port() {
    "$PY" - "$1" "$PORT" <<'EOF'
import os, sys
pid, port = sys.argv[1], int(sys.argv[2])
inodes = set()
for table in ('/proc/net/tcp', '/proc/net/tcp6'):
    try:
        with open(table) as f:
            next(f)
            for line in f:
                cols = line.split()
                if cols[3] == '0A' and int(cols[1].rsplit(':', 1)[1], 16) == port:
                    inodes.add(f'socket:[{cols[9]}]')
    except OSError:
        pass
try:
    fds = [os.readlink(f'/proc/{pid}/fd/{fd}') for fd in os.listdir(f'/proc/{pid}/fd')]
except OSError:
    fds = []
sys.exit(0 if inodes & set(fds) else 1)
EOF
}

http_ok() { curl -fsS -m 2 -o /dev/null "http://127.0.0.1:$PORT/__state" 2>/dev/null; }

start_session() {
    RUN_DIR=$(mktemp -d "$WORK/run.XXXXXX")
    RUN_MARK=$(basename "$RUN_DIR")-$RANDOM$RANDOM
    mkdir -p "$RUN_DIR"/{home,config,data,cache,runtime,tmp,logs}
    chmod 700 "$RUN_DIR/runtime"
    DISPLAY_NAME=''
    BUS_ADDRESS=''
    run_env

    # Session bus.
    local bus
    bus=$(in_env dbus-daemon --session --address="unix:path=$RUN_DIR/runtime/bus" --nopidfile \
        --fork --print-address=1 --print-pid=1) || die "dbus-daemon did not start"
    BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    INFRA_PIDS+=("$(sed -n 2p <<<"$bus")")

    # X server on the first free display from :140 up; -displayfd tells when it is ready.
    local n xpid
    for ((n = 140; n < 240; n++)); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        : >"$RUN_DIR/display"
        env -i "${RUN_ENV[@]}" Xvfb ":$n" -displayfd 5 -screen 0 "$SCREEN" -nolisten tcp -noreset \
            5>"$RUN_DIR/display" >"$RUN_DIR/logs/xvfb.log" 2>&1 &
        xpid=$!
        poll 20 '[[ -s $RUN_DIR/display ]] || ! alive $xpid' || true
        [[ -s $RUN_DIR/display ]] && break
        wait "$xpid" 2>/dev/null || true # lost the race for :$n
    done
    [[ -s $RUN_DIR/display ]] || die "Xvfb did not start: $(tail -3 "$RUN_DIR/logs/xvfb.log")"
    INFRA_PIDS+=("$xpid")
    DISPLAY_NAME=:$(tr -d '[:space:]' <"$RUN_DIR/display")
    run_env

    # Window manager, stock configuration.
    env -i "${RUN_ENV[@]}" openbox --sm-disable >"$RUN_DIR/logs/openbox.log" 2>&1 &
    INFRA_PIDS+=("$!")
    in_env "$XMAPWATCH" wm --timeout-ms 20000 >/dev/null ||
        die "openbox did not take the screen: $(tail -3 "$RUN_DIR/logs/openbox.log")"

    # Stand-in game service on the port the client is built against. Another run (the
    # integration tests, say) may hold the port for a while: wait for it.
    local tries=0 spid
    while :; do
        env -i "${RUN_ENV[@]}" "$PY" "$SERVER" --port "$PORT" >"$RUN_DIR/logs/server.log" 2>&1 &
        spid=$!
        if poll 10 "! alive $spid || (owns_port $spid && http_ok)" && alive "$spid"; then
            INFRA_PIDS+=("$spid")
            break
        fi
        wait "$spid" 2>/dev/null || true
        tries=$((tries + 1))
        ((tries % 30 == 1)) && log "port $PORT is busy; waiting for it"
        ((tries < 600)) || die "port $PORT stayed busy: $(cat "$RUN_DIR/logs/server.log")"
        sleep 1
    done
}

# Share of the CPU time that was idle over the next second, in percent.
idle_percent() {
    local a b
    read -r -a a < <(grep '^cpu ' /proc/stat)
    sleep 1
    read -r -a b < <(grep '^cpu ' /proc/stat)
    local i total=0 idle=$(((b[4] + b[5]) - (a[4] + a[5])))
    for ((i = 1; i < ${#a[@]}; i++)); do total=$((total + b[i] - a[i])); done
    ((total > 0)) || total=1
    echo $((100 * idle / total))
}

wait_for_idle() {
    local pct waited=0
    while pct=$(idle_percent) && ((pct < WAIT_IDLE)); do
        ((waited++ % 60 == 0)) && log "the machine is busy (${pct}% idle); waiting"
    done
    return 0
}

# run_one NAME ROUND KIND(timed|warmup)
run_one() {
    local name=$1 round=$2 kind=$3 cmd=() extra_env=()
    ((WAIT_IDLE)) && wait_for_idle
    start_session
    case $name in
    velmoria)
        cmd=("$PROGRAM")
        ((TRACE)) && extra_env+=(VELMORIA_TRACE_STARTUP=1)
        ;;
    bare)
        cmd=("$BARE" "$URL")
        ((TRACE)) && extra_env+=(VELMORIA_TRACE_STARTUP=1)
        ;;
    chromium)
        cmd=(chromium --no-first-run --disable-background-networking --disable-component-update
            --disable-sync --user-data-dir="$RUN_DIR/chromium-profile")
        ((EUID == 0)) && cmd+=(--no-sandbox)
        cmd+=("${CHROMIUM_FLAGS[@]}" --app="$URL")
        ;;
    esac

    # Watch the screen first, let the session settle, then start the contender.
    env -i "${RUN_ENV[@]}" "$XMAPWATCH" first-map --ready-file "$RUN_DIR/watch.ready" \
        --timeout-ms $((TIMEOUT * 1000)) >"$RUN_DIR/map.json" 2>"$RUN_DIR/logs/xmapwatch.log" &
    WATCH_PID=$!
    poll 10 '[[ -e $RUN_DIR/watch.ready ]]' || die "xmapwatch did not start"
    sleep 0.5

    PROG_MARK=$RUN_MARK-contender
    env -i "${RUN_ENV[@]}" "${extra_env[@]}" BENCH_CONTENDER="$PROG_MARK" "$LAUNCH" "$RUN_DIR/start" "${cmd[@]}" \
        >"$RUN_DIR/logs/contender.log" 2>&1 &
    PROG_PID=$!

    # Wait for the window and the loaded beacon.
    local loaded=0 mapped=0 end=$((SECONDS + TIMEOUT))
    while ((SECONDS < end)); do
        if ((!loaded)) && curl -fsS -m 2 "http://127.0.0.1:$PORT/__state" 2>/dev/null |
            grep -qF "\"name\": \"loaded\", \"page\": \"$LOGIN_PATH\""; then
            loaded=1
        fi
        ((mapped)) || alive "$WATCH_PID" || mapped=1
        ((loaded && mapped)) && break
        alive "$PROG_PID" || break
        sleep 0.05
    done
    wait "$WATCH_PID" 2>/dev/null || true
    WATCH_PID=

    local status=ok
    if ! alive "$PROG_PID"; then
        status="exited early"
    elif ((!loaded)); then
        status="no loaded beacon within ${TIMEOUT}s"
    elif [[ ! -s $RUN_DIR/map.json ]]; then
        status="no window mapped within ${TIMEOUT}s"
    fi

    # Memory of the whole tree, once the page has had a moment to settle.
    [[ $status == ok ]] && sleep "$SETTLE"
    contender_pids >"$RUN_DIR/tree.pids" || true
    curl -fsS -m 5 "http://127.0.0.1:$PORT/__state" >"$RUN_DIR/state.json" 2>/dev/null || echo '{}' >"$RUN_DIR/state.json"

    "$PY" - "$name" "$round" "$kind" "$status" "$RUN_DIR" "$PROG_PID" "$LOGIN_PATH" >>"$RESULTS" <<'EOF'
import json, os, sys
name, rnd, kind, status, run, pid, login = sys.argv[1:8]

def read(path, conv=lambda s: s, default=None):
    try:
        with open(path) as f:
            return conv(f.read())
    except (OSError, ValueError):
        return default

start = read(f'{run}/start', float)
mapped = read(f'{run}/map.json', json.loads, {})
state = read(f'{run}/state.json', json.loads, {})

def ms(t):
    return None if t is None or start is None else round((t - start) * 1000.0, 1)

# The contender's own stamps of its start-up steps (--trace), in the launch stamp's clock.
steps = []
for line in read(f'{run}/logs/contender.log', str.splitlines, []):
    words = line.split(' ', 2)
    if len(words) == 3 and words[0] == 'velmoria-trace':
        steps.append({'step': words[2], 'ms': ms(float(words[1]))})

loaded = next((e['t_mono'] for e in state.get('events', [])
               if e.get('name') == 'loaded' and e.get('page') == login), None)
request = next((r['t_mono'] for r in state.get('requests', [])
                if r.get('method') == 'GET' and r.get('path', '').split('?')[0] == login), None)

# The stand-in numbers every request and event in one sequence, and never restarts it, even on
# /__reset: anything but 1..n means something other than the contender used it during the run
# (the port is fixed, so another test run can reach it).
seqs = sorted(e['seq'] for e in state.get('events', []) + state.get('requests', []))
if status == 'ok' and seqs != list(range(1, len(seqs) + 1)):
    status = 'disturbed: something else used the stand-in service during the run'
elif status == 'ok' and (loaded is None or not mapped or start is None):
    status = 'incomplete records'

# When each process of the tree started, relative to the contender: the kernel's start time,
# in clock ticks (1/100 s here), so coarse, but free to read and taken from the outside.
def started(p):
    with open(f'/proc/{p}/stat') as f:
        return int(f.read().rsplit(')', 1)[1].split()[19])

tick = os.sysconf('SC_CLK_TCK')
try:
    started0 = started(pid)
except (OSError, ValueError):
    started0 = None

procs, total, total_own = [], 0, 0
for p in read(f'{run}/tree.pids', str.split, []):
    pss = None
    own = 0
    try:
        began = started(p)
        with open(f'/proc/{p}/smaps_rollup') as f:
            for line in f:
                if line.startswith('Pss:'):
                    pss = int(line.split()[1])
                elif line.startswith(('Pss_Anon:', 'Pss_Shmem:')):
                    own += int(line.split()[1])
        comm = os.path.basename(os.readlink(f'/proc/{p}/exe'))
        with open(f'/proc/{p}/cmdline', 'rb') as f:
            argv = f.read().split(b'\0')
    except OSError:
        continue  # gone, or a kernel thread
    if pss is None:
        continue
    # chromium's helpers all share one name; their --type tells them apart
    # (they also rewrite their command line into one space-separated string)
    kind_arg = next((a[7:] for a in b' '.join(argv).decode(errors='replace').split()
                     if a.startswith('--type=')), None)
    label = f'{comm}:{kind_arg}' if kind_arg else comm
    procs.append({'pid': int(p), 'label': label, 'pss_kib': pss, 'own_kib': own,
                  'started_ms': None if started0 is None else (began - started0) * 1000 // tick})
    total += pss
    total_own += own

print(json.dumps({
    'contender': name, 'round': int(rnd), 'kind': kind, 'status': status,
    'map_ms': ms(mapped.get('t_mono')), 'request_ms': ms(request), 'loaded_ms': ms(loaded),
    'pss_kib': total if procs else None, 'own_kib': total_own if procs else None,
    'processes': procs,
    'steps': steps,
    'window': {k: mapped.get(k) for k in ('class', 'w', 'h', 'pid')} if mapped else None,
    'window_pid_matches': bool(mapped) and mapped.get('pid') == int(pid),
}))
EOF
    log "$kind $round $name: $("$PY" "$HERE/summarise.py" --last "$RESULTS")"
    local keep=
    if [[ $status != ok ]]; then
        log "the contender's output ended with:"
        tail -n 15 "$RUN_DIR/logs/contender.log" | sed 's/^/#   /' >&2
        keep=$OUT/failed/$name-$kind-$round
    elif ((KEEP_RUNS)); then
        keep=$OUT/runs/$name-$kind-$round
    fi
    if [[ -n $keep ]]; then
        mkdir -p "$keep"
        cp -r "$RUN_DIR/logs" "$RUN_DIR/state.json" "$RUN_DIR/map.json" "$RUN_DIR/start" \
            "$RUN_DIR/tree.pids" "$keep/" 2>/dev/null || true
    fi
    end_run
}

# ---------------------------------------------------------------------------
# the rounds: contenders take turns, and the order turns each round, so that a slow moment
# of the machine does not fall on one contender only

load=$(cut -d' ' -f1 /proc/loadavg)
log "$(nproc) CPUs, load average $load; $WARMUP warm-up and $ROUNDS timed round(s) of: ${WANTED[*]}"
order=("${WANTED[@]}")
rotate() { order=("${order[@]:1}" "${order[0]}"); }
for ((r = 1; r <= WARMUP; r++)); do
    for c in "${order[@]}"; do run_one "$c" "$r" warmup; done
    rotate
done
for ((r = 1; r <= ROUNDS; r++)); do
    for c in "${order[@]}"; do run_one "$c" "$r" timed; done
    rotate
done

echo
"$PY" "$HERE/summarise.py" "$RESULTS"
[[ $OUT == "$WORK/out" ]] || log "results kept in $RESULTS"
