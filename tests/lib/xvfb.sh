# An X server for the test scripts; sourced.
# shellcheck shell=bash
#
#   xvfb_start SCREEN LOG    Xvfb (SCREEN: WIDTHxHEIGHTxDEPTH) on the first free display of
#                            VELMORIA_TEST_DISPLAYS; sets DISPLAY and XVFB_PID, false when none
#                            started (LOG says why)
#
# VELMORIA_TEST_DISPLAYS (FIRST-LAST, default 90-289) is the range of display numbers the tests
# take, so that runs beside another X server or another suite can be moved out of its way.
# Xvfb's lock file (/tmp/.X<n>-lock) settles races between runs; -displayfd is not used as it
# skips that lock, and sockets alone do not tell runs in different network namespaces apart.
# -noreset: without it the server resets when its last client leaves, and a probe's disconnect
# would reset it just as the window manager connects.

xvfb_start() {
    local screen=$1 log=$2 range=${VELMORIA_TEST_DISPLAYS:-90-289} n
    if ! [[ $range =~ ^([0-9]+)-([0-9]+)$ ]]; then
        echo "VELMORIA_TEST_DISPLAYS must be FIRST-LAST, not '$range'" >"$log"
        return 1
    fi
    for ((n = BASH_REMATCH[1]; n <= BASH_REMATCH[2]; n++)); do
        [[ -e /tmp/.X$n-lock ]] && continue
        Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -noreset >"$log" 2>&1 &
        XVFB_PID=$!
        if xvfb_answers "$n"; then
            export DISPLAY=:$n
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null # lost the race for :$n; try the next one
    done
    XVFB_PID=
    echo "no free display in $range" >>"$log"
    return 1
}

# xvfb_answers N: whether the server just started holds display N (the lock names it) and
# answers there, within 20 s; false at once when it ended.
xvfb_answers() {
    local tries
    for ((tries = 0; tries < 200; tries++)); do
        kill -0 "$XVFB_PID" 2>/dev/null || return 1
        if [[ $(tr -d ' \n' 2>/dev/null </tmp/.X$1-lock) == "$XVFB_PID" ]] &&
            xdpyinfo -display ":$1" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
