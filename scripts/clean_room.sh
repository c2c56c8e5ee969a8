#!/usr/bin/env bash
# Proves the README's commands on a new machine: each in a minimal Debian 12 system of its own,
# made with debootstrap from the package archive this machine's apt sources name, holding a clone
# of the committed tree (HEAD; a newcomer has a clone) and nothing the README does not tell the
# reader to install.
#
#   scripts/clean_room.sh [COMMAND...]     (as root; not part of the test command)
#
# COMMAND (default: run deb installer):
#   run        scripts/run.sh, on a desktop shown from this machine (Xvfb, openbox, a session
#              bus), until the client's window is up
#   deb        the Install section's .deb: scripts/packages.sh deb, then the release build, cpack
#   installer  the Install section's Windows installer: scripts/packages.sh installer, then the
#              Windows build's installer target
#   test       scripts/test.sh, the whole test command
# Prints each command's time and, when it fails, its first failing line; exits 1 when any failed.
# CLEAN_ROOM_DIR (default /var/tmp/velmoria-clean-room) keeps the base system and the downloaded
# packages between runs; each command still starts from a fresh copy of the base system.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source tests/lib/xvfb.sh

((EUID == 0)) || { echo "clean_room.sh needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
ensure_packages_for clean-room >/dev/null
work=${CLEAN_ROOM_DIR:-/var/tmp/velmoria-clean-room}
commands=("$@")
((${#commands[@]})) || commands=(run deb installer)
mkdir -p "$work/apt-archives" "$work/logs"

say() { printf '# %s\n' "$*"; }

# step COMMAND: what the command runs in its new system, as the README writes it (a here-document:
# none of it runs on this machine).
step() {
    case $1 in
    run) cat <<'STEP' ;;
scripts/run.sh
STEP
    deb) cat <<'STEP' ;;
scripts/packages.sh deb && cmake --preset release && cmake --build --preset release && (cd build/release && cpack -G DEB) && ls build/release/velmoria_*.deb
STEP
    installer) cat <<'STEP' ;;
scripts/packages.sh installer && cmake --preset windows && cmake --build --preset windows --target installer && ls build/windows/velmoria-*-setup.exe
STEP
    test) cat <<'STEP' ;;
scripts/test.sh
STEP
    *) echo "no such command: $1 (run, deb, installer, test)" >&2; return 2 ;;
    esac
}

# The archive that this machine's apt sources name for bookworm itself (not -updates, not
# -security), in either source format.
archive() {
    local sources=/etc/apt/sources.list.d/debian.sources
    if [[ -f $sources ]]; then
        awk -v RS= '/(^|\n)Suites:[^\n]*bookworm( |\n|$)/ && /(^|\n)Types:[^\n]*deb( |\n|$)/ {
                       if (match($0, /URIs: *[^ \n]+/)) { split(substr($0, RSTART, RLENGTH), u, / +/); print u[2]; exit } }' \
            "$sources"
    else
        awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $(i + 1) == "bookworm") { print $i; exit } }' \
            /etc/apt/sources.list
    fi
}

base_system() {
    [[ -x $work/base/usr/bin/apt-get ]] && return 0
    local mirror started=$SECONDS
    mirror=$(archive)
    [[ -n $mirror ]] || { echo "no bookworm archive in this machine's apt sources" >&2; return 1; }
    say "debootstrap --variant=minbase bookworm from $mirror"
    rm -rf "$work/base.new"
    debootstrap --variant=minbase --cache-dir="$work/apt-archives" bookworm "$work/base.new" \
        "$mirror" >"$work/logs/debootstrap.log" 2>&1 ||
        { tail -5 "$work/logs/debootstrap.log" >&2; return 1; }
    rm -f "$work/base.new/etc/apt/sources.list"
    cp -a /etc/apt/sources.list.d/. "$work/base.new/etc/apt/sources.list.d/" 2>/dev/null || true
    [[ -f /etc/apt/sources.list ]] && cp /etc/apt/sources.list "$work/base.new/etc/apt/"
    mv "$work/base.new" "$work/base"
    say "base system made in $((SECONDS - started)) s ($(du -sh "$work/base" | cut -f1))"
}

# new_system NAME: a fresh copy of the base system with the tree in /root/velmoria and the
# mounts a machine has (its root one too, so that mount namespaces work in it); sets SYSTEM.
new_system() {
    SYSTEM=$work/$1
    remove_system "$SYSTEM"
    cp -a "$work/base" "$SYSTEM"
    mkdir -p "$SYSTEM/run/desktop"
    git clone -q --no-hardlinks "$PWD" "$SYSTEM/root/velmoria"
    mount --bind "$SYSTEM" "$SYSTEM" && mount --make-private "$SYSTEM"
    mount -t proc proc "$SYSTEM/proc"
    mount --rbind /dev "$SYSTEM/dev" && mount --make-rslave "$SYSTEM/dev"
    mount --rbind /sys "$SYSTEM/sys" && mount --make-rslave "$SYSTEM/sys"
    mount -t tmpfs -o mode=1777 tmpfs "$SYSTEM/tmp"
    mount --bind "$work/apt-archives" "$SYSTEM/var/cache/apt/archives"
    cp /etc/resolv.conf "$SYSTEM/etc/resolv.conf"
}

# remove_system DIR: ends every process inside it, unmounts and removes it.
remove_system() {
    [[ -d $1 ]] || return 0
    local pid
    for pid in /proc/[0-9]*; do
        [[ $(readlink "$pid/root" 2>/dev/null) == "$1" ]] && kill -KILL "${pid#/proc/}" 2>/dev/null
    done
    sleep 0.5
    umount -R -l "$1" 2>/dev/null || true
    rm -rf --one-file-system "$1"
}

# in_system COMMAND-LINE: runs it as a root login on the new system would, in the tree.
in_system() {
    chroot "$SYSTEM" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        ${DISPLAY:+DISPLAY=$DISPLAY} ${DBUS_SESSION_BUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS} \
        bash -c "cd /root/velmoria && $1"
}

# first_failing_line LOG: the test command's failed stages from its summary, else the first line
# that says something failed, else the last line.
first_failing_line() {
    if grep -q '^== summary' "$1"; then
        sed -n '/^== summary/,$p' "$1" | grep -E '^  (FAILED|SKIPPED)' | sed 's/^ *//' | paste -sd ';'
    else
        grep -m1 -E '\b(error|Error|ERROR|failed|FAILED|not ok|Could not|No such)\b|^E: ' "$1" ||
            tail -1 "$1"
    fi
}

# The desktop the run command's window appears on: an X server and a session bus on this
# machine, their sockets shared into the new system.
desktop_start() {
    xvfb_start 1280x1024x24 "$work/logs/xvfb.log" || { cat "$work/logs/xvfb.log" >&2; return 1; }
    DESKTOP_PIDS=("$XVFB_PID")
    openbox --sm-disable >"$work/logs/openbox.log" 2>&1 &
    DESKTOP_PIDS+=("$!")
    mkdir -p "$work/desktop"
    local bus
    bus=$(dbus-daemon --session --address="unix:path=$work/desktop/bus" --nopidfile --fork \
        --print-pid=1)
    DESKTOP_PIDS+=("$bus")
    export DBUS_SESSION_BUS_ADDRESS=unix:path=/run/desktop/bus
}

desktop_stop() {
    kill "${DESKTOP_PIDS[@]}" 2>/dev/null || true
    rm -rf "$work/desktop"
}

# client_window: the id of the client's window once it is mapped (its class is the program's
# identifier, qelt.<domain>).
client_window() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | awk '/\("qelt\./ {print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && { echo "$id"; return 0; }
    done
    return 1
}

prove_run() {
    local log=$1 started=$SECONDS limit=$((SECONDS + 1800)) status=1
    desktop_start
    mount --bind "$work/desktop" "$SYSTEM/run/desktop"
    mkdir -p "$SYSTEM/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$SYSTEM/tmp/.X11-unix"
    setsid bash -c "$(declare -f in_system); SYSTEM=$SYSTEM; in_system '$(step run)'" \
        >"$log" 2>&1 </dev/null &
    local runner=$!
    while ((SECONDS < limit)) && kill -0 "$runner" 2>/dev/null; do
        if client_window >/dev/null; then
            status=0
            break
        fi
        sleep 1
    done
    RUN_TOOK=$((SECONDS - started))
    if ((status == 0)); then
        sleep 5 # the login page loads into the window
        import -window root "$work/logs/run-window.png" 2>/dev/null || true
        say "the client's window is up: $(xwininfo -id "$(client_window)" | awk '/geometry/ {print $2}')"
    fi
    kill -TERM -- "-$runner" 2>/dev/null || true
    umount -l "$SYSTEM/tmp/.X11-unix" "$SYSTEM/run/desktop" 2>/dev/null || true
    desktop_stop
    return "$status"
}

for command in "${commands[@]}"; do step "$command" >/dev/null || exit 2; done
failed=0
say "the tree: a clone of $(git rev-parse --short HEAD) (committed changes only)"
base_system
for command in "${commands[@]}"; do
    log=$work/logs/$command.log
    new_system "$command"
    started=$SECONDS
    if [[ $command == run ]]; then
        prove_run "$log" && status=0 || status=$?
    else
        in_system "$(step "$command")" >"$log" 2>&1 && status=0 || status=$?
    fi
    took=$((SECONDS - started))
    if ((status == 0)); then
        [[ $command == run ]] && until=" (until the client's window is up)" || until=
        say "$command: passed in $took s: $(step "$command")$until"
        say "  log: $log"
        [[ $command != deb ]] || say "  $(grep -m1 -o 'velmoria_[^ ]*\.deb' "$log" | tail -1)"
    else
        say "$command: FAILED after $took s; first failing line: $(first_failing_line "$log")"
        failed=1
    fi
    remove_system "$SYSTEM"
done
exit "$failed"
