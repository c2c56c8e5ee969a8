#!/usr/bin/env bash
# Soak: the program as assembled (the page-command test host, so that the page's own calls can
# be driven), built with AddressSanitizer, UndefinedBehaviorSanitizer and leak checking, through
#   200 game-page loads (F5), 500 mute toggles through the tray menu, 100 hide/show cycles
#   through the close box and the tray icon, and 10,000 page command calls (greet);
# then quit from the tray. Prints the program's RSS and PSS at the start and the end and the
# growth, and fails on any sanitizer report.
#   bench/soak/run.sh          the whole soak
#   bench/soak/run.sh short    a tenth of it (the test command runs this)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
# (in the environment: the harness runs the script again in a network namespace of its own)
export SOAK_RUN=${1:-${SOAK_RUN:-}}
scale=1
[[ $SOAK_RUN == short ]] && scale=10
loads=$((200 / scale)) mutes=$((500 / scale)) cycles=$((100 / scale)) calls=$((10000 / scale))
[[ ${IT_NETNS:-0} == 1 ]] || echo "== soak: $loads game-page loads, $mutes mute toggles, $cycles hide/show cycles, $calls page calls (sanitizer build)"

# A desktop's accessibility bus: without it GTK's bridge keeps memory after its failed connection,
# which the leak check, whose stacks stop in GLib, would report as the program's.
[[ -f /usr/share/dbus-1/services/org.a11y.Bus.service ]] ||
    { echo "the soak needs the accessibility bus of a desktop (at-spi2-core)" >&2; exit 1; }

# The program from the sanitizer build; the test's helpers from the developer build, so that only
# the program's reports count.
cmake --preset asan >/dev/null
cmake --build --preset asan --target page_host >/dev/null
cmake --preset dev >/dev/null
cmake --build --preset dev --target xwatch sniwatch >/dev/null
export PAGE_HOST=$root/build/asan/tests/integration/commands/page_host
export XWATCH=$root/build/dev/tests/integration/xwatch
export SNIWATCH=$root/build/dev/tests/integration/tray/sniwatch
set +e  # the harness's checks count failures themselves
source tests/integration/harness.sh
source tests/integration/commands/commands_helpers.sh
source tests/integration/tray/tray_helpers.sh
source tests/integration/recovery/recovery_helpers.sh
IT_TIME_LIMIT=$((3600 / scale + 300))
it_setup
T=$IT_TMP
# Reports go to files named after the process; leaks that are the libraries' own (kept until
# exit by design) are suppressed, ours are not.
export ASAN_OPTIONS="detect_leaks=1:log_path=$T/sanitizer:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/bench/soak/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$T/sanitizer:suppressions=$root/bench/soak/ubsan.supp"

memory() { # RSS and PSS of the program's own process, in KiB
    awk '/^Rss:/ { rss = $2 } /^Pss:/ { pss = $2 } END { print rss, pss }' "/proc/$IT_PROG_PID/smaps_rollup"
}
game_loads() {
    it_http /__state | it_json - 'len([e for e in d["events"] if e["name"] == "loaded" and e["page"] == "/qelt/client/game.php"])'
}

tray_start_watcher
rec_start_host "$LOGIN_ADDRESS"
WIN=$CMD_WIN
it_poll 120 "rec_loaded $LOGIN_ADDRESS" || it_die "the login page did not load"
tray_wait_registration 60 || it_die "the tray icon did not register"
read -r rss0 pss0 < <(memory)

it_sign_in "$WIN" || it_die "could not sign in"
it_poll 60 '(( $(game_loads) >= 1 ))' || it_die "the game page did not load"
for ((i = 0; i < loads; i++)); do
    before=$(game_loads)
    # the load's notifications handled (each holds the program for a second)
    it_ping "$WIN" || it_die "the program does not answer"
    it_activate "$WIN" >/dev/null
    xdotool key F5
    it_poll 60 '(( $(game_loads) > before ))' || it_die "game-page load $i did not happen"
done
echo "# $loads game-page loads done"

for ((i = 0; i < mutes; i++)); do
    tray_pick 静音模式 >/dev/null || it_die "mute toggle $i could not be sent"
done
it_expect "the mute entry ends where it started ($mutes toggles)" \
    it_poll 30 '[[ $(tray_toggle_state 静音模式) == $(( mutes % 2 )) ]]'

for ((i = 0; i < cycles; i++)); do
    tray_decline_close "$WIN" || it_die "cycle $i: the close box did not answer"
    it_poll 30 'tray_window_hidden "$WIN"' || it_die "cycle $i: the window did not hide"
    tray_click Activate >/dev/null
    it_poll 30 'tray_window_shown "$WIN"' || it_die "cycle $i: the window did not come back"
done
echo "# $cycles hide/show cycles done"

host_open velmoria://app/index.html || it_die "the start page did not load"
answered=$(host_value "let same = 0;
    for (let i = 0; i < $calls; i++) {
        if (await velmoriaHost.invoke('greet', {name: 'player ' + i}) === 'player ' + i) same++;
    }
    return same;" 600)
it_expect "every page call answered ($answered of $calls)" test "$answered" = "$calls"

read -r rss1 pss1 < <(memory)
printf '# program RSS: start %d KiB, end %d KiB, growth %+d KiB\n' "$rss0" "$rss1" $((rss1 - rss0))
printf '# program PSS: start %d KiB, end %d KiB, growth %+d KiB\n' "$pss0" "$pss1" $((pss1 - pss0))

tray_pick 退出 >/dev/null
it_expect "the tray's quit ends the program with 0" it_wait_exit 120
it_expect "  (exit status ${IT_PROG_RC:-none})" test "${IT_PROG_RC:-}" = 0
reports=$(find "$T" -maxdepth 1 -name 'sanitizer.*' -size +0 | sort)
for report in $reports; do
    echo "# sanitizer report $report:"
    sed 's/^/#   /' "$report" | head -200
done
it_expect "no sanitizer report" test -z "$reports"
it_finish
