#!/usr/bin/env bash
# The Debian packages that each of the README's commands needs, and what each command runs.
#
#   scripts/packages.sh COMMAND...     (as root) installs what the commands need: run, deb,
#                                      installer, test, clean-room, bench
#   source scripts/packages.sh         for ensure_packages_for COMMAND and the lists
#
# scripts/check_commands.py checks, per command, that every program, CMake lookup and
# pkg-config module on the command's path comes from the lists that that command installs.

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev
                nlohmann-json3-dev libpng-dev libdbusmenu-glib-dev libbrotli-dev
                nettle-dev)
# The client's texts are Chinese: without a CJK font they show as empty boxes. python3 serves
# the demo's stand-in game service.
RUN_PACKAGES=(python3 fonts-wqy-microhei)
# cpack -G DEB: dpkg-shlibdeps and file for the dependencies, strip.
DEB_PACKAGES=(dpkg-dev file binutils)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
INSTALLER_PACKAGES=(nsis)
# at-spi2-core: the accessibility bus every desktop has. Without it GTK's accessibility bridge
# fails to connect and keeps memory that the soak's leak check (short stacks through GLib)
# cannot tell from the program's own.
TEST_PACKAGES=(libgtest-dev libgmock-dev xvfb openbox xdotool x11-utils x11-apps dbus dbus-x11
               at-spi2-core
               python3 imagemagick clang libclang-rt-14-dev nodejs pulseaudio pulseaudio-utils
               iproute2 fonts-wqy-microhei openssl
               lintian desktop-file-utils appstream git clang-tidy-16 node-typescript
               wine64 python3-pefile icoutils)
# scripts/clean_room.sh, on the host: the new system, and the desktop its window is shown on.
CLEAN_ROOM_PACKAGES=(debootstrap git xvfb openbox x11-utils dbus imagemagick)
# Only for bench/ (not installed by the two README commands): curl, and a browser's app mode to
# compare with.
BENCH_PACKAGES=(curl chromium)

# What each command installs: the lists above, by their names without _PACKAGES.
declare -A COMMAND_LISTS=(
    [run]="BUILD RUN"
    [deb]="BUILD DEB"
    [installer]="BUILD WINDOWS INSTALLER"
    [test]="BUILD RUN DEB WINDOWS INSTALLER TEST"
    [clean-room]="CLEAN_ROOM"
    [bench]="BUILD RUN DEB WINDOWS INSTALLER TEST BENCH"
)
# What each command runs, for the check: files and folders of the tree (with every script they
# start), CMake presets it configures (preset:NAME) and programs that its tools start on their
# own (program:NAME; cpack's helpers, say). A file that no command reaches counts for bench.
declare -A COMMAND_RUNS=(
    [run]="scripts/run.sh preset:demo"
    [deb]="preset:release program:cpack program:dpkg-shlibdeps program:file program:strip"
    [installer]="preset:windows program:makensis"
    [test]=".ci/run scripts/test.sh tests preset:dev preset:asan preset:release preset:windows"
    [clean-room]="scripts/clean_room.sh"
    [bench]="bench tools"
)

# packages_for COMMAND: the packages that the command installs, one per line.
packages_for() {
    local list packages
    [[ -n ${COMMAND_LISTS[$1]:-} ]] || { echo "no such command: $1" >&2; return 1; }
    for list in ${COMMAND_LISTS[$1]}; do
        packages="${list}_PACKAGES[@]"
        printf '%s\n' "${!packages}"
    done | sort -u
}

# ensure_packages_for COMMAND...: installs whichever packages the commands need are missing.
ensure_packages_for() {
    local command wanted=()
    for command in "$@"; do
        packages_for "$command" >/dev/null || return 1
        mapfile -t -O "${#wanted[@]}" wanted < <(packages_for "$command")
    done
    ensure_packages "${wanted[@]}"
}

# Installs whichever of the given packages are missing.
ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    if ((${#missing[@]})); then
        if ((EUID != 0)); then
            echo "Missing Debian packages: ${missing[*]}" >&2
            echo "Install them as root (apt-get install ${missing[*]}), or run this command as root." >&2
            return 1
        fi
        echo "Installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    (($#)) || { echo "usage: scripts/packages.sh COMMAND... (${!COMMAND_LISTS[*]})" >&2; exit 2; }
    ensure_packages_for "$@"
fi
