#!/usr/bin/env bash
# The web view's user-data folder (cookies, storage, cache) is the player's alone: made before
# the engine starts with an access list that grants the user and the system full control and
# nobody else, and set so again on a later run when it was left open (by an earlier version),
# with a file in it. probe.exe reads the list back through the system.
#
# Wine keeps no access lists of its own: it makes the Unix mode from the list it is given (the
# user's entry gives the owner's and the group's bits, within the umask; an entry for everyone
# gives the others' bits) and reads a list back from the mode, without the protected flag, in an
# order of its own, and with nothing inherited by what the folder holds. So the list is compared
# as a set of entries, and the mode must give the others nothing: what the folder holds is then
# out of their reach.
#
#   test_data_folder.sh VELMORIA_EXE FAKE_RUNTIME_DLL PROBE_EXE
set -uo pipefail
here=$(dirname "$0")
source "$here/wine.sh"
source "$here/program.sh"
exe=$1 fake_runtime=$2 probe=$3

# run: the program once, its engine failing at once (the folder is made before that).
run() {
    FAKE_WEBVIEW2_ANSWER=return timeout 60 "$WINE" "$WORK/app/velmoria.exe" >/dev/null 2>"$WORK/err"
    tr -d '\r' <"$WORK/err"
}

# dacl PATH: the access list of a file or folder, with the user's SID shown as USER.
dacl() {
    local out user
    out=$("$WINE" "$probe" security "$1" 2>/dev/null | tr -d '\r')
    user=$(sed -n 's/^user //p' <<<"$out")
    sed -n 's/^dacl //p' <<<"$out" | sed "s/$user/USER/g"
}

# entries LIST: the entries of an access list, one a line, sorted.
entries() { sed -E 's/^D:[A-Z]*//; s/\)\(/)\n(/g' <<<"$1" | sort; }
private_entries=$(entries 'D:P(A;OICI;FA;;;USER)(A;OICI;FA;;;SY)')

# expect_private WHEN: the folder closed to everyone but the user and the system.
expect_private() {
    local got mode
    got=$(dacl "$folder")
    mode=$(stat -c %a "$unix" 2>/dev/null || echo none)
    log "$1: $got, mode $mode"
    check "$1: the folder grants the user and the system full control, nobody else" \
        test "$(entries "$got")" = "$private_entries"
    check "$1: Wine gives the folder's owner every right and the others none" \
        test "$(( 8#${mode/none/0} & 8#707 ))" = "$(( 8#700 ))"
}

desktop_start
program_install "$exe" "$fake_runtime"
local_data=$("$WINE" cmd /c echo '%LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
folder="$local_data\\qelt.korvessa.example"
unix=$("$WINE" winepath -u "$folder" 2>/dev/null | tr -d '\r')
unix=${unix%/}

rm -rf "$unix"
err=$(run)
check "first run: the engine is started with the folder made already" \
    grep -qxF "user data folder exists=1" <<<"$err"
expect_private "first run"

# A folder an earlier version left to inherit the local application data's list, with a file.
rm -rf "$unix"
"$WINE" cmd /c "mkdir $folder && echo cookie>$folder\\Cookies" >/dev/null 2>&1
opened=$(dacl "$folder")
log "left open: $opened, mode $(stat -c %a "$unix")"
check "(the folder as an earlier version left it is open)" \
    test "$(entries "$opened")" != "$private_entries"
err=$(run)
check "later run: the engine is started after the folder was closed" \
    grep -qxF "user data folder exists=1" <<<"$err"
expect_private "later run"
unregister_runtimes
finish
