#!/usr/bin/env bash
# shellcheck disable=SC2016,SC2317 # bash -c scripts take their values as arguments; checks call functions
# The Windows installer under Wine, in a fresh prefix: a silent per-user install puts the program,
# its shortcuts (with the AppUserModelID, as far as Wine shows) and its uninstall key in place;
# the installed program reports the missing WebView2 runtime; a silent uninstall leaves nothing
# behind. Then the installer's pages, whose last one offers to start the game only where the
# runtime is there.
#
#   tests/packaging/windows.sh [BUILD_DIR]     (default build/windows; builds its installer)
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
build=$(realpath "${1:-build/windows}")
cmake --build "$build" --target installer >/dev/null || { echo "not ok - the installer builds"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
id=qelt.$(sed -n 's/^VELMORIA_MAKER_DOMAIN:STRING=//p' "$build/CMakeCache.txt")
setup=$build/velmoria-$version-setup.exe
key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$id"

source tests/windows/wine.sh
source tests/windows/program.sh
# Wine links the prefix's Desktop to $HOME's: keep both inside the test's folder.
export HOME=$WORK/home WINEPREFIX=$WORK/prefix
mkdir -p "$HOME/Desktop"
desktop_start
bash tests/windows/wine.sh prefix "$WINEPREFIX" || { log "no Wine prefix"; exit 1; }

profile=$WINEPREFIX/drive_c/users/$(id -un)
windows_profile="C:\\users\\$(id -un)"
windows_dir="$windows_profile\\AppData\\Local\\Programs\\Velmoria"
install_dir="$profile/AppData/Local/Programs/Velmoria"
start_menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velmoria.lnk"
desktop_link="$profile/Desktop/Velmoria.lnk"

# Every file and folder of the prefix's drive, but the temporary files (the uninstaller runs from
# a copy in the temporary folder, which Windows removes at the next start).
snapshot() {
    find "$WINEPREFIX/drive_c" \( -path "$profile/Temp" -o -path "$profile/AppData/Local/Temp" \) \
        -prune -o -print | sort
}
registry_forgets_us() { ! grep -iF -e "$id" -e velmoria "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg"; }
value() { # NAME: the value under the uninstall key
    "$WINE" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
points_at_program() { # LINK: a shortcut whose target is the installed program
    /usr/bin/python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if b"velmoria.exe" in data.lower() or "velmoria.exe".encode("utf-16-le") in data.lower() else 1)' "$1"
}

snapshot >"$WORK/before"
# Wine's trace of its shell shows what the installer does with the shortcuts it makes.
WINEDEBUG=-all,+shell timeout 300 "$WINE" "$setup" /S 2>"$WORK/install.trace"
check "the installer ends with status 0" test $? -eq 0
"$WINESERVER" -w

check "the program is installed in the user's local Programs folder" test -f "$install_dir/velmoria.exe"
check "the installed program is the stripped build, with the same icon and version as the installer" \
    /usr/bin/python3 tests/packaging/check_installer.py "$setup" "$install_dir/velmoria.exe" \
    resources/icons/icon.ico
check "the uninstaller is installed beside it" test -f "$install_dir/uninstall.exe"
check "a Start-menu shortcut starts the program" points_at_program "$start_menu"
check "a desktop shortcut starts the program" points_at_program "$desktop_link"
check "both shortcuts are given an AppUserModelID through their property store, and saved" \
    /usr/bin/python3 tests/packaging/shortcut_app_id.py "$WORK/install.trace" \
    "$windows_profile\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Velmoria.lnk" \
    "$windows_profile\\Desktop\\Velmoria.lnk"
check "the uninstall key names Velmoria $version" \
    test "$(value DisplayName) $(value DisplayVersion)" = "Velmoria $version"
check "the uninstall key has the publisher and the program's icon" \
    test -n "$(value Publisher)" -a "$(value DisplayIcon)" = "$windows_dir\\velmoria.exe,0"
check "the uninstall key's command is the installed uninstaller" \
    test "$(value UninstallString)" = "\"$windows_dir\\uninstall.exe\""
check "nothing was written outside the user's profile" \
    bash -c '! comm -13 "$1" <(find "$2/drive_c" -print | sort) | grep -v "^$3/" | grep .' _ \
    "$WORK/before" "$WINEPREFIX" "$profile"

(timeout 60 "$WINE" "$install_dir/velmoria.exe" >/dev/null 2>"$WORK/err.crlf"; echo $? >"$WORK/status") &
check "the installed program tells the player in a box" answer_box Velmoria
wait $!
status=$(cat "$WORK/status")
tr -d '\r' <"$WORK/err.crlf" >"$WORK/err"
log "installed program: status $status, stderr: $(cat "$WORK/err")"
check "the installed program ends with status 1, naming the missing WebView2 runtime" \
    bash -c '[[ $1 == 1 ]] && grep -q "no WebView2 runtime is installed" "$2"' _ "$status" "$WORK/err"

# What the web view keeps for the player (cookies, cache) goes with the program.
mkdir -p "$profile/AppData/Local/$id/EBWebView/Default"
echo cookie >"$profile/AppData/Local/$id/EBWebView/Default/Cookies"
timeout 300 "$WINE" "$install_dir/uninstall.exe" /S
check "the uninstaller ends with status 0" test $? -eq 0
"$WINESERVER" -w
check "the uninstall leaves the prefix's files as they were before the install" \
    diff "$WORK/before" <(snapshot)
check "no shortcut is left" test ! -e "$start_menu" -a ! -e "$desktop_link"
check "no registry key or value names the program" registry_forgets_us

# The installer's pages as a player goes through them, each answered with Return: its last page
# offers to start the game only when the WebView2 runtime is there, and says where it comes from
# when not. probe.exe reads the pages' texts.
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -municode -static -DUNICODE -D_UNICODE \
    -DWIN32_LEAN_AND_MEAN -o "$WORK/probe.exe" tests/windows/probe.cpp ||
    { echo "not ok - probe.exe builds"; exit 1; }
setup_texts() { "$WINE" "$WORK/probe.exe" texts "Velmoria Setup " 2>/dev/null | tr -d '\r'; }
# answer_setup: Return to the installer's page, or to its box over the page.
answer_setup() {
    xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Velmoria Setup' | tail -1)" \
        2>/dev/null
    xdotool key Return
}
# install_to_last_page: starts the installer and goes through its pages (and its box about the
# runtime) with Return; true once its last page shows, whose texts are then in $WORK/last-page.
install_to_last_page() {
    "$WINE" "$setup" >/dev/null 2>&1 &
    INSTALLER=$!
    local tries
    for ((tries = 0; tries < 30; tries++)); do
        sleep 1
        setup_texts >"$WORK/last-page"
        grep -qF "Completing Velmoria Setup" "$WORK/last-page" && return 0
        answer_setup
    done
    return 1
}
program_started() { "$WINE" tasklist 2>/dev/null | grep -qi velmoria.exe || [[ -n $(window Velmoria) ]]; }
nothing_started() { ! program_started; }

check "the installer's pages lead to its last page" install_to_last_page
check "...which, without the runtime, says where it comes from" \
    grep -qF "this computer has no Microsoft Edge WebView2 Runtime." "$WORK/last-page"
check "...and offers no start of the game" bash -c '! grep -qF "&Run Velmoria" "$1"' _ "$WORK/last-page"
answer_setup
wait "$INSTALLER"
sleep 2
check "...so that finishing starts nothing" nothing_started

register_runtime "$USER_SCOPE" "$STABLE" "120.0.2210.91" stand-in
install_to_last_page
check "with the runtime, the last page offers to start the game" \
    grep -qF "&Run Velmoria" "$WORK/last-page"
answer_setup
check "...and finishing starts it (here a runtime without its engine: the program's box)" \
    answer_box Velmoria
wait "$INSTALLER"
timeout 300 "$WINE" "$install_dir/uninstall.exe" /S
"$WINESERVER" -w
finish
