#!/usr/bin/env bash
# How the program finds the WebView2 runtime: WebView2Loader.dll beside it first, otherwise the
# installed runtime registered with EdgeUpdate: the WebView2 Runtime, then the browser's Beta,
# Dev and Canary channels, in each the machine-wide install before the user's own; versions
# older than 86.0.616.0, "0.0.0.0" and registrations without the engine library do not count.
# The loader's documented variables and policies override the order, the runtime folder, the
# user-data folder and the browser arguments. Stand-in
# libraries report how they were called and fail, so the start ends with the fatal start-up
# error naming their failure.
#
#   test_runtime_discovery.sh VELMORIA_EXE FAKE_LOADER_DLL FAKE_RUNTIME_DLL
set -uo pipefail
source "$(dirname "$0")/wine.sh"
source "$(dirname "$0")/program.sh"
exe=$1 fake_loader=$2 fake_runtime=$3

# start [ANSWER]: runs a copy of the program from $WORK/app, answering its start-up failure box;
# sets STATUS and ERR (stderr).
start() {
    FAKE_WEBVIEW2_ANSWER=${1:-return} timeout 60 "$WINE" "$WORK/app/velmoria.exe" \
        >/dev/null 2>"$WORK/err" &
    local program=$!
    answer_box Velmoria || log "no start-up failure box"
    wait "$program"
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
register_runtime "$MACHINE_SCOPE" "$BETA" "119.0.1.0" machine-beta "$fake_runtime"
register_runtime "$MACHINE_SCOPE" "$STABLE" "119.0.1.0" machine-stable-without-library
expect_start "channel before scope: a per-user WebView2 Runtime beats a machine-wide Beta" runtime
check "...the per-user WebView2 Runtime" grep -qxF "$(engine user-stable)" <<<"$ERR"
register_runtime "$MACHINE_SCOPE" "$STABLE" "119.0.1.0" machine-stable "$fake_runtime"
start
check "within a channel the machine-wide install comes first" \
    grep -qxF "$(engine machine-stable)" <<<"$ERR"

# The loader's overrides, which the program honours on the loader's behalf: its environment
# variables, then its policies (the machine's, then the user's; a value named after the program,
# else "*").
register_runtime "$USER_SCOPE" "$CANARY" "121.0.1.0" user-canary "$fake_runtime"
WEBVIEW2_RELEASE_CHANNEL_PREFERENCE=1 start
check "channel preference 1 searches Canary first" grep -qxF "$(engine user-canary)" <<<"$ERR"
policies='HKLM\Software\Policies\Microsoft\Edge\WebView2'
user_policies='HKCU\Software\Policies\Microsoft\Edge\WebView2'
reg add "$user_policies\ReleaseChannelPreference" /v '*' /t REG_SZ /d 1 /f
start
check "...as the user's policy for every program says" grep -qxF "$(engine user-canary)" <<<"$ERR"
reg add "$policies\ReleaseChannelPreference" /v velmoria.exe /t REG_DWORD /d 0 /f
start
check "...unless the machine's policy for this program says 0" \
    grep -qxF "$(engine machine-stable)" <<<"$ERR"
WEBVIEW2_RELEASE_CHANNEL_PREFERENCE=1 start
check "...and the variable beats the policies" grep -qxF "$(engine user-canary)" <<<"$ERR"
reg delete "$policies" /f
reg delete "$user_policies" /f

mkdir -p "$WINEPREFIX/drive_c/runtimes/fixed/EBWebView/x64"
cp "$fake_runtime" "$WINEPREFIX/drive_c/runtimes/fixed/EBWebView/x64/EmbeddedBrowserWebView.dll"
WEBVIEW2_BROWSER_EXECUTABLE_FOLDER='C:\runtimes\fixed' start
check "a browser folder in the variable is started as a fixed-version runtime" \
    grep -qxF "$(engine fixed)" <<<"$ERR"
check "...of runtime kind 1" grep -qxF "check running instance=1 runtime kind=1" <<<"$ERR"
reg add "$user_policies\BrowserExecutableFolder" /v velmoria.exe /t REG_SZ /d 'C:\runtimes\none' /f
start
check "a browser folder without the engine, from a policy, is no runtime at all" \
    test "$ERR" = "$(fatal "no WebView2 runtime is installed (0x80070002)")"
reg delete "$user_policies" /f
WEBVIEW2_USER_DATA_FOLDER='D:\profile' WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS='--lang=de' start
check "the variables' user-data folder is handed over" \
    grep -qxF 'user data folder=D:\profile' <<<"$ERR"
check "...and their browser arguments instead of the program's" \
    grep -qxF 'browser arguments=--lang=de' <<<"$ERR"
reg add "$policies\AdditionalBrowserArguments" /v '*' /t REG_SZ /d '--policy' /f
start
check "the browser arguments from the machine's policy" \
    grep -qxF 'browser arguments=--policy' <<<"$ERR"
reg delete "$policies" /f

cp "$fake_loader" "$WORK/app/WebView2Loader.dll"
expect_start "WebView2Loader.dll beside the program wins over an installed runtime" loader
check "the loader is not told a browser folder" grep -qxF "browser folder=(null)" <<<"$ERR"
unregister_runtimes
finish
