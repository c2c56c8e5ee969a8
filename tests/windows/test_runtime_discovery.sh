#!/usr/bin/env bash
# How the program finds the WebView2 runtime: WebView2Loader.dll beside it first, otherwise the
# installed runtime registered with EdgeUpdate: machine-wide installs before the user's own;
# the WebView2 Runtime, then the browser's Beta, Dev and Canary channels; versions older than
# 86.0.616.0, "0.0.0.0" and registrations without the engine library do not count. Stand-in
# libraries report how they were called and fail, so the start ends with the fatal start-up
# error naming their failure.
#
#   test_runtime_discovery.sh VELMORIA_EXE FAKE_LOADER_DLL FAKE_RUNTIME_DLL
set -uo pipefail
source "$(dirname "$0")/wine.sh"
exe=$1 fake_loader=$2 fake_runtime=$3

# start [ANSWER]: runs a copy of the program from $WORK/app; sets STATUS and ERR (stderr).
start() {
    FAKE_WEBVIEW2_ANSWER=${1:-return} timeout 60 "$WINE" "$WORK/app/velmoria.exe" \
        >/dev/null 2>"$WORK/err"
    STATUS=$?
    ERR=$(tr -d '\r' <"$WORK/err")
}

fatal() { echo "error while running the application: cannot start the web view: $1"; }
engine() { echo "library=C:\\runtimes\\$1\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"; }

desktop_start
mkdir -p "$WORK/app"
cp "$exe" "$WORK/app/velmoria.exe"
local_data=$("$WINE" cmd /c echo '%LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
data_folder="$local_data\\qelt.korvessa.example"

# expect_start NAME none|loader|runtime [ANSWER]: starts the program, which must have found
# nothing, or gone through the stand-in loader or runtime.
expect_start() {
    local name=$1 which=$2 answer=${3:-return}
    start "$answer"
    log "$name: status $STATUS; $(tr '\n' '|' <<<"$ERR")"
    if [[ $which == none ]]; then
        check "$name: no runtime found" \
            test "$ERR" = "$(fatal "no WebView2 runtime is installed (0x80070002)")"
        return
    fi
    check "$name: the stand-in $which was called" grep -qxF "fake $which called" <<<"$ERR"
    check "$name: with the user data folder under the local application data" \
        grep -qxF "user data folder=$data_folder" <<<"$ERR"
    check "$name: with options that keep a hidden page running and let it play sound" \
        grep -qE '^browser arguments=.*--autoplay-policy=no-user-gesture-required.*--disable-background-timer-throttling' <<<"$ERR"
    check "$name: with options that name a target version" \
        grep -qxF "target version=86.0.616.0" <<<"$ERR"
    local failure=0x80004004
    [[ $answer == handler ]] && failure=0x80004005
    check "$name: the stand-in's failure ends the start-up with status 1" \
        test "$STATUS" -eq 1 -a "$(tail -1 <<<"$ERR")" = "$(fatal "$failure")"
}

unregister_runtimes
register_runtime "$USER_SCOPE" "$STABLE" "0.0.0.0" uninstalled "$fake_runtime"
register_runtime "$USER_SCOPE" "$BETA" "86.0.615.99" too-old "$fake_runtime"
register_runtime "$USER_SCOPE" "$CANARY" "121.0.1.0" no-library
expect_start "uninstalled, too old or without the library" none

unregister_runtimes
register_runtime "$USER_SCOPE" "$CANARY" "121.0.1.0" user-canary "$fake_runtime"
expect_start "a per-user Canary" runtime
check "...from its registered folder" grep -qxF "$(engine user-canary)" <<<"$ERR"
check "the installed runtime is started as the Evergreen runtime, checking for a running one" \
    grep -qxF "check running instance=1 runtime kind=0" <<<"$ERR"
expect_start "a runtime whose start fails later, in the completion handler" runtime handler
register_runtime "$USER_SCOPE" "$BETA" "100.0.0.0" user-beta "$fake_runtime"
start
check "the browser's Beta channel comes before its Canary channel" \
    grep -qxF "$(engine user-beta)" <<<"$ERR"

unregister_runtimes
register_runtime "$USER_SCOPE" "$STABLE" "120.0.2210.91" user-stable "$fake_runtime"
register_runtime "$MACHINE_SCOPE" "$BETA" "119.0.1.0" machine-beta-without-library
register_runtime "$MACHINE_SCOPE" "$CANARY" "86.0.616.0" machine-canary "$fake_runtime"
expect_start "machine-wide before per-user, registrations without the library skipped" runtime
check "...the machine-wide Canary" grep -qxF "$(engine machine-canary)" <<<"$ERR"
rm "$WINEPREFIX/drive_c/runtimes/machine-canary/EBWebView/x64/EmbeddedBrowserWebView.dll"
start
check "...and the per-user install when no machine-wide one has the library" \
    grep -qxF "$(engine user-stable)" <<<"$ERR"

cp "$fake_loader" "$WORK/app/WebView2Loader.dll"
expect_start "WebView2Loader.dll beside the program wins over an installed runtime" loader
check "the loader is not told a browser folder" grep -qxF "browser folder=(null)" <<<"$ERR"
unregister_runtimes
finish
