# Wine for the Windows checks; sourced by the test scripts in this folder.
# shellcheck shell=bash
#
#   wine.sh prefix DIR           (run as a program) makes a fresh Wine prefix in DIR
#   wine.sh remove-prefix DIR    (run as a program) ends the prefix's Wine processes, removes DIR
#
#   source wine.sh
#   desktop_start                Xvfb with openbox on a free display of the tests' range
#                                (tests/lib/xvfb.sh); stopped on EXIT
#   check DESCRIPTION COMMAND... runs a check, counts failures
#   finish                       exit status from the checks
#
# Inputs (environment): WINEPREFIX, the prefix made with "wine.sh prefix"; a sourcing test works
# in a copy of it.

# shellcheck source=../lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"

WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
export WINEDEBUG=-all
# No .NET or Gecko installer prompts, no menu entries written into the host's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
SCREEN_WIDTH=1280
SCREEN_HEIGHT=1024

FAILURES=0
STARTED=()   # pids of what desktop_start started, stopped in reverse order

log() { printf '# %s\n' "$*"; }

check() {
    local description=$1
    shift
    if "$@"; then
        printf 'ok - %s\n' "$description"
    else
        printf 'not ok - %s\n' "$description"
        FAILURES=$((FAILURES + 1))
    fi
}

finish() {
    ((FAILURES == 0)) || log "$FAILURES check(s) failed"
    exit $((FAILURES == 0 ? 0 : 1))
}

# poll SECONDS CONDITION: true once the condition (a shell command) holds.
poll() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        eval "$2" && return 0
        sleep 0.2
    done
    eval "$2"
}

stop_pid() {
    kill -0 "$1" 2>/dev/null || return 0
    kill -TERM "$1" 2>/dev/null
    poll 5 "! kill -0 $1 2>/dev/null" || kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null || true
}

teardown() {
    local status=$?
    trap - EXIT
    "$WINESERVER" -k 2>/dev/null || true
    local i
    for ((i = ${#STARTED[@]} - 1; i >= 0; i--)); do
        stop_pid "${STARTED[i]}"
    done
    [[ -n ${WORK:-} ]] && rm -rf "$WORK"
    exit "$status"
}

# A temporary folder for the test, removed at the end.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmoria-wine.XXXXXX")
trap teardown EXIT
trap 'exit 130' INT TERM

# A test works in a copy of the run's prefix, with a Wine server of its own, so that tests can
# run side by side.
if [[ ${BASH_SOURCE[0]} != "$0" && -d ${WINEPREFIX:-} ]]; then
    cp -a "$WINEPREFIX" "$WORK/prefix"
    export WINEPREFIX=$WORK/prefix
fi

desktop_start() {
    command -v Xvfb >/dev/null && command -v openbox >/dev/null ||
        { log "Xvfb and openbox are needed"; exit 1; }
    xvfb_start "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" "$WORK/xvfb.log" ||
        { log "Xvfb did not start: $(tail -5 "$WORK/xvfb.log")"; exit 1; }
    STARTED+=("$XVFB_PID")
    # Windows that do not place themselves go to the top left, so a window that is centred
    # was centred by the program.
    sed 's|<center>yes</center>|<center>no</center>|' /etc/xdg/openbox/rc.xml >"$WORK/openbox.xml"
    openbox --sm-disable --config-file "$WORK/openbox.xml" >"$WORK/openbox.log" 2>&1 &
    STARTED+=("$!")
    poll 20 "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
        { log "openbox did not start: $(tail -5 "$WORK/openbox.log")"; exit 1; }
}

# The WebView2 Runtime's client id at EdgeUpdate, and those of the browser's Beta, Dev and Canary
# channels; where EdgeUpdate registers machine-wide installs (the 32-bit view) and per-user ones.
STABLE='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
BETA='{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}'
CANARY='{65C35B14-6C1D-4122-AC46-7148CC9D6497}'
MACHINE_SCOPE='HKLM\Software\Wow6432Node\Microsoft\EdgeUpdate'
USER_SCOPE='HKCU\Software\Microsoft\EdgeUpdate'

reg() { "$WINE" reg "$@" >/dev/null 2>&1; }

# register_runtime SCOPE CHANNEL VERSION NAME [ENGINE_DLL]: registers a runtime installed in
# C:\runtimes\NAME, with ENGINE_DLL as its engine library (none when not given).
register_runtime() {
    local unix="$WINEPREFIX/drive_c/runtimes/$4"
    reg add "$1\\Clients\\$2" /v pv /t REG_SZ /d "$3" /f
    reg add "$1\\ClientState\\$2" /v EBWebView /t REG_SZ /d "C:\\runtimes\\$4" /f
    mkdir -p "$unix/EBWebView/x64"
    [[ -z ${5:-} ]] || cp "$5" "$unix/EBWebView/x64/EmbeddedBrowserWebView.dll"
}

unregister_runtimes() {
    reg delete "$MACHINE_SCOPE" /f
    reg delete "$USER_SCOPE" /f
    rm -rf "$WINEPREFIX/drive_c/runtimes"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    trap - EXIT
    rm -rf "$WORK"
    case ${1:-} in
    prefix)
        rm -rf "$2"
        mkdir -p "$2"
        export WINEPREFIX=$2
        "$WINE" wineboot --init >/dev/null 2>&1
        "$WINESERVER" -w
        [[ -f $2/system.reg ]] || { log "wineboot made no prefix in $2"; exit 1; }
        # The checks copy this prefix while others run: none may run Wine in it, which rewrites
        # its registry under their copies. Its registry's sums, compared when it is removed.
        sha1sum "$2"/*.reg >"$2.registry"
        ;;
    remove-prefix)
        WINEPREFIX=$2 "$WINESERVER" -k 2>/dev/null || true
        changed=$(sha1sum --check --quiet "$2.registry" 2>&1)
        rm -rf "$2" "$2.registry"
        [[ -z $changed ]] || {
            log "a check ran Wine in the run's prefix instead of in a copy of it: $changed"
            exit 1
        }
        ;;
    *)
        echo "usage: wine.sh prefix|remove-prefix DIR" >&2
        exit 2
        ;;
    esac
fi
