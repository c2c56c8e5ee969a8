#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2016 # page code in single quotes
# The page API as the reference declares it and the table grants it, in a window of the program
# as assembled (the page host):
#  - the functions of window.velmoriaHost beside invoke are exactly the helpers the reference
#    declares
#  - the stand-in game service's own login page is refused every command key of the program's
#    table, each of the 104 granted ones and the refused ones, with the not-allowed error; the
#    built-in page in the same window is granted one
set -u
# shellcheck source=../harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
# shellcheck source=commands_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/commands_helpers.sh"
it_setup
T=$IT_TMP
cmd_start_sites
cmd_start_host "$MAKER/calls.html"
cmd_listing commands
cmd_listing helpers

IT_CASE=helpers
# Every function below velmoriaHost, by its path.
host_value 'const paths = [];
    const walk = (object, prefix) => {
        for (const [name, value] of Object.entries(object)) {
            if (typeof value === "function") paths.push(prefix + name);
            else if (value !== null && typeof value === "object") walk(value, prefix + name + ".");
        }
    };
    walk(velmoriaHost, "");
    return paths.filter((path) => path !== "invoke").sort();' >"$T/page.json"
it_bind page "$T/page.json"
it_bind declared "$T/helpers.json"
it_check "the page has every helper the reference declares" \
    'not [p for p in declared if p not in page]' '[p for p in declared if p not in page]'
it_check "the page has no helper the reference leaves out" \
    'not [p for p in page if p not in declared]' '[p for p in page if p not in declared]'

IT_CASE="game service"
host_open "$IT_ORIGIN/qelt/client/login.php" || it_die "the page host did not load the login page"
cmd_sweep game
it_bind commands "$T/commands.json"
it_bind game "$T/sweep-game.json"
it_check "the sweep called every key of the table, the 104 granted among them" \
    'set(game) == {c["key"] for c in commands} and sum(c["granted"] for c in commands) == 104'
it_check "the login page is refused every one with the not-allowed error" \
    'all(v == f"Command {k} not allowed" for k, v in game.items())' \
    '[(k, v) for k, v in game.items() if v != f"Command {k} not allowed"][:5]'
host_open "$APP/index.html" || it_die "the page host did not load the start page"
it_expect "the built-in page in the same window is granted window:is_fullscreen" \
    test "$(host_invoke '"window:is_fullscreen"' '{}')" = '{"ok": false}'

it_finish
